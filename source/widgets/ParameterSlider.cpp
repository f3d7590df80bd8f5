/*
 * Adds arrow keys, wheel marks and a typing field to the framework's slider. Keys go through nudge
 * and the wheel through the base class, both wrapped by asNudge; typed text goes through
 * takeTyped, which makes a gesture but no nudge marks. The typing field exists only while open:
 * showEntry creates it, resized places it and hideEntry gives it up, so entryField being null
 * means closed.
 */
#include "ParameterSlider.h"

#include "Font.h"
#include "Keyboard.h"
#include "Palette.h"

#include <cmath>

namespace kui
{
namespace
{
// An arrow key moves a continuous control by a hundredth of its travel, a thousandth with Shift; a
// stepped control moves by one step either way.
constexpr double kKeyStep = 0.01, kFineKeyStep = 0.001;
} // namespace

ParameterSlider::ParameterSlider()
{
    takesKeyboardFromTab (*this);
}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::asNudge (const std::function<void()>& change)
{
    if (nudging)
        nudging (true);
    change();
    if (nudging)
        nudging (false);
}

// With an interval only the sign of the delta counts, so Shift makes no difference there. Without
// one the step is taken along the slider's travel, so a skewed range still moves by equal
// distances: on a linear 0 to 10 range at 5, a step of 0.01 gives 5.1.
void ParameterSlider::nudge (double proportionDelta)
{
    const double interval = getInterval();
    double target;
    if (interval > 0.0)
        target = getValue() + (proportionDelta > 0.0 ? interval : -interval);
    else
        target = proportionOfLengthToValue (
            juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + proportionDelta));
    target = juce::jlimit (getMinimum(), getMaximum(), target);
    // At an end of the range the clamped target equals the current value; leaving here avoids an
    // empty gesture and its nudge marks.
    if (target == getValue())
        return;
    asNudge ([this, target] {
        const ScopedDragNotification gesture (*this);
        // The synchronous notification makes listeners run while the gesture is still open and
        // before nudging gets its false.
        setValue (target, juce::sendNotificationSync);
    });
}

bool ParameterSlider::keyPressed (const juce::KeyPress& key)
{
    // Returning false, here and below, leaves the key unused so that it can travel on to the
    // parent components.
    if (! takesInput())
        return false;
    const auto mods = key.getModifiers();
    if (key.isKeyCode (juce::KeyPress::returnKey) && ! mods.isAnyModifierKeyDown())
    {
        showEntry();
        return true;
    }
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return false;

    const double step = mods.isShiftDown() ? kFineKeyStep : kKeyStep;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge (step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge (-step);
    else
        return false;
    return true;
}

void ParameterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    asNudge ([&] { juce::Slider::mouseWheelMove (e, wheel); });
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    // The base class never sees the press that opens the field, so entryClick also keeps the
    // matching drag and release from it. A popup-menu click is left to the base class even with
    // the command key held.
    entryClick = e.mods.isCommandDown() && ! e.mods.isPopupMenu() && takesInput();
    if (entryClick)
        showEntry();
    else
        juce::Slider::mouseDown (e);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! entryClick)
        juce::Slider::mouseDrag (e);
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! entryClick)
        juce::Slider::mouseUp (e);
    entryClick = false;
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! entryClick)
        juce::Slider::mouseDoubleClick (e);
}

bool ParameterSlider::takeTyped (const juce::String& text)
{
    const auto typed = readTyped ? readTyped (text) : std::optional<double> (getValueFromText (text));
    // NaN has to be caught here, because clamping would let it through. Numbers out of range are
    // accepted and clamped: 12 on a 0 to 10 range sets 10.
    if (! typed || std::isnan (*typed))
        return false;
    const double value = juce::jlimit (getMinimum(), getMaximum(), *typed);
    const ScopedDragNotification gesture (*this);
    setValue (value, juce::sendNotificationSync);
    return true;
}

void ParameterSlider::showEntry()
{
    if (! takesInput())
        return;
    // An open field is reused: its font, text and mark are refreshed below, which discards what
    // was typed so far.
    if (entryField == nullptr)
    {
        entryField = std::make_unique<juce::TextEditor>();
        auto& field = *entryField;
        field.setJustification (juce::Justification::centred);
        field.setSelectAllWhenFocused (true);
        field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xf0101114));
        field.setColour (juce::TextEditor::textColourId, kText);
        field.setColour (juce::TextEditor::outlineColourId, kAmber);
        field.setColour (juce::TextEditor::focusedOutlineColourId, kAmberHi);
        field.setTitle (getTitle() + " value");
        field.onReturnKey = [this] {
            // A text that names no value leaves the field open on it, marked, the value unchanged.
            if (takeTyped (entryField->getText()))
                hideEntry (true);
            else
                markRefused (true);
        };
        field.onTextChange = [this] { markRefused (false); };
        field.onEscapeKey = [this] { hideEntry (true); };
        // Clicking elsewhere closes the field without taking its text, and focus stays where the
        // player put it.
        field.onFocusLost = [this] { hideEntry (false); };
        addAndMakeVisible (field);
    }
    entryField->setFont (font (14.0f * uiScale, true, 0.0f));
    entryField->setText (getTextFromValue (getValue()), false);
    markRefused (false);
    // The slider's own size has not changed, so the framework will not call this; the field gets
    // its bounds only through this call.
    resized();
    if (entryField->isShowing())
        entryField->grabKeyboardFocus();
    entryField->selectAll();
}

void ParameterSlider::markRefused (bool refused)
{
    // Each edit of the text calls this, so an unchanged state returns before any recolouring.
    if (entryField == nullptr || entryRefused == refused)
        return;
    entryRefused = refused;
    auto& field = *entryField;
    field.setColour (juce::TextEditor::outlineColourId, refused ? kRed : kAmber);
    field.setColour (juce::TextEditor::focusedOutlineColourId, refused ? kRed : kAmberHi);
    // Text already in the field keeps its own colour, so it is recoloured here; textColourId
    // covers what is typed next.
    field.applyColourToAllText (refused ? kRed : kText);
    field.setColour (juce::TextEditor::textColourId, refused ? kRed : kText);
    field.setTooltip (refused ? "Not a value: type a number, with its unit if you like" : juce::String());
    field.repaint();
}

void ParameterSlider::hideEntry (bool keepFocus)
{
    if (entryField == nullptr)
        return;
    // The field is deleted once the callback that closes it has returned.
    std::shared_ptr<juce::TextEditor> field (entryField.release());
    entryRefused = false;
    // Removing a focused field can fire onFocusLost, which calls hideEntry again. entryField was
    // emptied above, so that inner call returns at once.
    removeChildComponent (field.get());
    juce::MessageManager::callAsync ([field] {});
    if (keepFocus && isShowing())
        grabKeyboardFocus();
}

void ParameterSlider::resized()
{
    juce::Slider::resized();
    if (entryField != nullptr)
        entryField->setBounds (entryArea());
}
} // namespace kui
