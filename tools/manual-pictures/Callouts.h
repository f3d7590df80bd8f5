#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The numbered marks on the manual's annotated pictures of the window, and the legend they key to.
namespace callouts
{
struct Callout
{
    const char* label;   // what the manual's legend names this number
    float x, y;          // the centre of the mark, in the panel's base units (a width of 1000)
};

// The first machine's page with one machine: every control of the window.
const std::vector<Callout>& window();
// The second machine's page with Dual on: what Dual adds and changes.
const std::vector<Callout>& dual();

// Draws the marks, numbered from 1 in list order, onto a picture of the window at any size.
void drawMarks (juce::Image& picture, const std::vector<Callout>& marks);

// The legend, one line a mark: its number, a tab and its label.
juce::String legend (const std::vector<Callout>& marks);
} // namespace callouts
