#pragma once

#include "editor/FineDragSlider.h"
#include "editor/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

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

    // The 26 x 26 square of band slot 0..11 in the grid.
    static juce::Rectangle<int> slotBounds (int band);

    // The controls, public for the editor's tests and scripted use; they edit through their attachments.
    juce::ComboBox shapeBox, slopeBox, placeBox;
    FineDragSlider freqSlider, gainSlider, qSlider;
    juce::ToggleButton onButton { "ON" }, soloButton { "SOLO" };
    juce::TextButton removeButton { "REMOVE" }, addButton { "+" };

private:
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    EQEditor& editor;

    // Declared after the controls, so they are destroyed before them.
    std::unique_ptr<KnobAttachment> freqAttachment, gainAttachment, qAttachment;
    std::unique_ptr<ComboBoxAttachment> typeAttachment, slopeAttachment, placeAttachment;
    std::unique_ptr<ButtonAttachment> onAttachment;

    // The band the attachments belong to: -1 none, -2 never bound, so the first refresh counts as a change.
    int boundBand = -2;

    // The editor's selected band, or -1 for none (or an index outside the bands).
    int selection() const;
    void bindTo (int band);
    void installValueTexts();
    bool showsMouseHints() const;
    void paintSelectedBand (juce::Graphics&, int band);
    void paintHelp (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};
