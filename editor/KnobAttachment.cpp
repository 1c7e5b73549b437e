/*
 * Binds a slider to a parameter through a ParameterAttachment, both ways. Parameter changes arrive
 * in setValue, which moves the slider while ignoreCallbacks is set, so the sliderValueChanged it
 * triggers writes nothing back. The user's moves reach the parameter through sliderValueChanged. A
 * drag opens a host gesture and gestureOpen records it, so endGesture closes only a gesture this
 * object began: at drag end, at the next drag start, or in the destructor.
 */
#include "editor/KnobAttachment.h"

namespace velqor
{
KnobAttachment::KnobAttachment (juce::RangedAudioParameter& parameter, juce::Slider& s)
    : slider (s), attachment (parameter, [this] (float value) { setValue (value); })
{
    slider.valueFromTextFunction = [&parameter] (const juce::String& text)
    {
        return static_cast<double> (parameter.convertFrom0to1 (parameter.getValueForText (text)));
    };
    slider.textFromValueFunction = [&parameter] (double value)
    {
        return parameter.getText (parameter.convertTo0to1 (static_cast<float> (value)), 0);
    };
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    // The knob moves along the parameter's own mapping (skew included), in double precision.
    const auto range = parameter.getNormalisableRange();
    // Copies the parameter's range with new ends, so the knob's mapping functions reuse the
    // parameter's own conversion, skew included, for whatever start and end the slider passes.
    const auto within = [range] (double start, double end)
    {
        auto r = range;
        r.start = static_cast<float> (start);
        r.end = static_cast<float> (end);
        return r;
    };
    juce::NormalisableRange<double> knobRange {
        static_cast<double> (range.start), static_cast<double> (range.end),
        [within] (double start, double end, double proportion) { return static_cast<double> (within (start, end).convertFrom0to1 (static_cast<float> (proportion))); },
        [within] (double start, double end, double value) { return static_cast<double> (within (start, end).convertTo0to1 (static_cast<float> (value))); },
        [within] (double start, double end, double value) { return static_cast<double> (within (start, end).snapToLegalValue (static_cast<float> (value))); }
    };
    knobRange.interval = range.interval;
    knobRange.skew = range.skew;
    knobRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (knobRange);

    // Sends the current value through setValue with callbacks ignored, so binding writes nothing
    // to the parameter.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener (this);
}

KnobAttachment::~KnobAttachment()
{
    slider.removeListener (this);
    endGesture();
}

void KnobAttachment::setValue (float newValue)
{
    // The synchronous notification runs sliderValueChanged inside this scope, while the flag is
    // still set; the setter restores the flag afterwards.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (newValue, juce::sendNotificationSync);
}

void KnobAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture (static_cast<float> (slider.getValue()));
}

void KnobAttachment::sliderDragStarted (juce::Slider*)
{
    // A drag that starts while one is still open closes it first, so gestures never nest.
    endGesture();
    attachment.beginGesture();
    gestureOpen = true;
}

void KnobAttachment::sliderDragEnded (juce::Slider*)
{
    endGesture();
}

void KnobAttachment::endGesture()
{
    if (gestureOpen)
        attachment.endGesture();
    gestureOpen = false;
}
} // namespace velqor
