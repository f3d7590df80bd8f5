#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's five images, each at the pixel size the editor's geometry is written for, and the
// application's icon.
namespace art
{
juce::Image panel();        // 2000 x 1300, the front panel without lettering
juce::Image knobCap();      // 608 x 608, cap of 537 px centred at (303.9, 310.5), pointer up
juce::Image knobShadow();   // 1109 x 1119, reference point (497.3, 489.3) for a dial of 1123.3 px
juce::Image productName();  // 887 x 115
juce::Image makerLogo();    // 727 x 253
// The application's icon for the desktop menu, size x size.
juce::Image appIcon (int size);
} // namespace art
