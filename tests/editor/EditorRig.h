#pragma once

#include "PluginEditor.h"

#include <memory>
#include <optional>
#include <vector>

// The real editor open on the real processor, with parameters set and read by plain value.
struct Open
{
    KestrelProcessor processor;
    std::unique_ptr<KestrelEditor> editor;

    explicit Open (std::optional<int> storedWidth = std::nullopt)
    {
        if (storedWidth)
            processor.properties().set ("uiw", *storedWidth);
        reopen();
    }
    ~Open() { editor.reset(); }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<KestrelEditor> (processor);
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor.tree.getParameter (id); }
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const char* id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }
    juce::var storedWidth() const { return processor.tree.state.getProperty ("uiw"); }
};

// A mouse event on a component at a point in its coordinates, at a given time (now by default).
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {},
                                 juce::Time when = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             p,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             when,
             p,
             when,
             1,
             false };
}

// Counts the gestures the processor's parameters send to the host.
struct GestureCounter : juce::AudioProcessorListener
{
    int begins = 0, ends = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

// Records the repaints asked of a component and of its children, without a window: the framework hands
// every repaint of a visible component to its cached image first. The component owns the log.
struct RepaintLog : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;

    static RepaintLog& on (juce::Component& c)
    {
        auto* log = new RepaintLog (c);
        c.setVisible (true);
        c.setCachedComponentImage (log);
        log->areas.clear();
        return *log;
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    bool touched (juce::Rectangle<int> area) const
    {
        for (const auto& a : areas)
            if (a.intersects (area))
                return true;
        return false;
    }

    juce::Component& component;

private:
    explicit RepaintLog (juce::Component& c) : component (c) {}
};
