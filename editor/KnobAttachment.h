#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velqor
{
// Binds a knob to a parameter as the framework's slider attachment does, with one difference: a
// host gesture that a drag opened is always closed. The framework's attachment leaves it open when
// it is destroyed in the middle of a drag (the panel binding another band, the band removed, the
// window closed), and would end a gesture it never began if bound in the middle of one.
class KnobAttachment : private juce::Slider::Listener
{
public:
    KnobAttachment (juce::RangedAudioParameter&, juce::Slider&);
    ~KnobAttachment() override;

private:
    void setValue (float newValue);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void endGesture();

    juce::Slider& slider;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE (KnobAttachment)
};
} // namespace velqor
