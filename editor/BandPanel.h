#pragma once

#include "editor/EditorModel.h"
#include "editor/FineDragSlider.h"
#include "editor/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqor
{
// The strip along the bottom of the editor: the twelve band slots, "+", and the selected band's
// controls bound to its parameters. It follows the model. Message thread only.
class BandPanel : public juce::Component,
                  private EditorModel::Listener
{
public:
    explicit BandPanel (EditorModel&);
    ~BandPanel() override;

    // Brings the panel in line with the model's selection, bands and solo.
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
    using ComboBoxAttachment = juce::ComboBoxParameterAttachment;
    using ButtonAttachment = juce::ButtonParameterAttachment;

    EditorModel& model;

    // Declared after the controls, so they are destroyed before them.
    std::unique_ptr<KnobAttachment> freqAttachment, gainAttachment, qAttachment;
    std::unique_ptr<ComboBoxAttachment> typeAttachment, slopeAttachment, placeAttachment;
    std::unique_ptr<ButtonAttachment> onAttachment;

    // The band the attachments belong to: -1 none, -2 never bound, so the first refresh counts as a change.
    int boundBand = -2;

    void modelChanged (const ModelChange&) override;
    void bindTo (int band);
    void installValueTexts();
    bool showsMouseHints() const;
    void paintSelectedBand (juce::Graphics&, int band);
    void paintHelp (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};
} // namespace velqor
