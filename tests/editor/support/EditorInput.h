#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace velqor
{
// A user's mouse and keyboard as the window's components receive them, for tests that hand the
// events to a component directly.

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

// An event at a position in the component, of a press made at `downAt`.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                 juce::Point<float> downAt, int clicks = 1, juce::Time when = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, when, downAt, when, clicks, false };
}

inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1)
{
    return mouseAt (component, position, mods, position, clicks);
}

// A press, two movements and the release.
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = leftButton)
{
    component.mouseDown (mouseAt (component, from, mods));
    component.mouseDrag (mouseAt (component, (from + to) / 2.0f, mods, from));
    component.mouseDrag (mouseAt (component, to, mods, from));
    component.mouseUp (mouseAt (component, to, mods.withoutMouseButtons(), from));
}

// The events a double-click delivers: two presses and releases, then the double-click.
inline void doubleClick (juce::Component& component, juce::Point<float> at)
{
    for (int clicks = 1; clicks <= 2; ++clicks)
    {
        component.mouseDown (mouseAt (component, at, leftButton, clicks));
        component.mouseUp (mouseAt (component, at, {}, clicks));
    }
    component.mouseDoubleClick (mouseAt (component, at, {}, 2));
}

// A knob takes one wheel event per event time, as duplicates arrive from some systems.
inline void turnWheel (juce::Component& component, juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {},
                       juce::Time when = juce::Time::getCurrentTime())
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    component.mouseWheelMove (mouseAt (component, at, mods, at, 1, when), details);
}

// Types into a knob's value box as a user would, and confirms with Return.
inline void type (juce::Slider& knob, const juce::String& text)
{
    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->setText (text, juce::sendNotificationSync);
    FAIL() << "the knob has no value box";
}
} // namespace velqor
