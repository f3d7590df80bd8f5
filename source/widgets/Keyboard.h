#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kui
{
// A panel control takes the keyboard from Tab, not from a click (the focus ring shows keyboard use only).
inline void takesKeyboardFromTab (juce::Component& c)
{
    c.setWantsKeyboardFocus (true);
    c.setMouseClickGrabsKeyboardFocus (false);
}

// Space or Return presses a focused button as a click does.
inline bool pressOnKey (juce::Button& button, const juce::KeyPress& key)
{
    if (! button.isEnabled() || key.getModifiers().isAnyModifierKeyDown()
        || ! (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey)))
        return false;
    button.triggerClick();
    return true;
}
} // namespace kui
