#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class EQEditor;

// The strip along the bottom of the editor: the twelve band slots, "+", and the selected band's
// controls bound to its parameters. Message thread only.
class BandPanel : public juce::Component
{
public:
    explicit BandPanel (EQEditor&);
    ~BandPanel() override;

    // Brings the panel in line with the editor's selection and band snapshot.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    EQEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};
