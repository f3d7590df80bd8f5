#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace kui
{
// A slider that a player also sets without dragging: the wheel and the arrow keys nudge it (with Shift,
// in fine steps), and a Ctrl-click (Cmd-click on the Mac) or Return opens a small field to type a value.
// Every change is a gesture of its own on whatever the slider is attached to, so it reaches the sound
// only through the parameter.
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override;

    // Told true before a wheel notch or key press changes the value and false after it, so that quick
    // nudges can count as one change.
    std::function<void (bool)> nudging;
    // Reads typed text as a value; nothing when the text names none. Unset, the slider's own text reading
    // is used and every text counts.
    std::function<std::optional<double> (const juce::String&)> readTyped;

    // Sets the value that typed text names, clamped to the range, as one gesture; text naming no value
    // changes nothing. Whether the value was taken.
    bool takeTyped (const juce::String& text);
    void showEntry();
    // Closes the typing field, the keyboard back on the slider when asked.
    void hideEntry (bool keepFocus);
    juce::TextEditor* entry() const { return entryField.get(); }
    // Whether the field shows that the text in it was refused (red, until it is edited).
    bool entryMarkedRefused() const { return entryRefused; }

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;

    float uiScale = 1.0f;

protected:
    // Where the typing field sits, in the slider's coordinates.
    virtual juce::Rectangle<int> entryArea() const { return getLocalBounds(); }
    // Whether the slider takes input at all (an empty lever slot does not).
    virtual bool takesInput() const { return isEnabled(); }

private:
    void nudge (double proportionDelta);
    // A change made as a nudge: the gesture around it, and the nudge marks around that.
    void asNudge (const std::function<void()>& change);
    void markRefused (bool refused);

    std::unique_ptr<juce::TextEditor> entryField;
    bool entryClick = false;
    bool entryRefused = false;
};
} // namespace kui
