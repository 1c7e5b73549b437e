#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorModel.h"
#include "editor/FineDragSlider.h"
#include "editor/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velqor
{
// The strip along the bottom of the editor: the twelve band slots, "+", and the selected band's
// controls bound to its parameters: its filter's, and its dynamic part's with a meter of what the
// detector hears against the threshold. It follows the model. Message thread only.
class BandPanel : public juce::Component,
                  private EditorModel::Listener
{
public:
    explicit BandPanel (EditorModel&);
    ~BandPanel() override;

    // Brings the panel in line with the model's selection, bands and solo.
    void refresh();

    // The tick: the meter follows the selected band's detector. Returns whether it moved; with no
    // dynamic band selected it reads nothing.
    bool refreshMeter();
    // Where the meter is drawn.
    juce::Rectangle<int> meterBounds() const noexcept { return shownLayout.dynamicRows[2]; }
    // Where the controls go at the panel's width now.
    const layout::BandPanelLayout& controlLayout() const noexcept { return shownLayout; }
    // Paged: whether the dynamic part's controls are the ones shown.
    bool showsDynamicPage() const noexcept { return dynamicPage; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    // The 26 x 26 square of band slot 0..11 in the grid.
    static juce::Rectangle<int> slotBounds (int band);

    // The controls, public for the editor's tests and scripted use; they edit through their attachments.
    juce::ComboBox shapeBox, slopeBox, placeBox, detectorBox;
    FineDragSlider freqSlider, gainSlider, qSlider, thresholdSlider, rangeSlider, attackSlider, releaseSlider;
    juce::ToggleButton onButton { "ON" }, soloButton { "SOLO" }, dynamicButton { "DYNAMIC" };
    juce::TextButton removeButton { "REMOVE" }, addButton { "+" };
    // Shown only where the filter and the dynamic controls take turns.
    juce::TextButton filterTab { "FILTER" }, dynamicTab { "DYNAMIC" };

private:
    using ComboBoxAttachment = juce::ComboBoxParameterAttachment;
    using ButtonAttachment = juce::ButtonParameterAttachment;

    EditorModel& model;

    // Declared after the controls, so they are destroyed before them.
    std::unique_ptr<KnobAttachment> freqAttachment, gainAttachment, qAttachment, thresholdAttachment, rangeAttachment,
                                    attackAttachment, releaseAttachment;
    std::unique_ptr<ComboBoxAttachment> typeAttachment, slopeAttachment, placeAttachment, detectorAttachment;
    std::unique_ptr<ButtonAttachment> onAttachment, dynamicAttachment;

    // The band the attachments belong to: -1 none, -2 never bound, so the first refresh counts as a change.
    int boundBand = -2;

    layout::BandPanelLayout shownLayout = layout::computeBandPanelLayout (0);
    bool dynamicPage = false;

    // What the meter last drew: its level in quarter pixels, -1 for none.
    int shownMeter = -1;

    void modelChanged (const ModelChange&) override;
    void bindTo (int band);
    void installValueTexts();
    bool showsMouseHints() const;
    void showPage (bool dynamic);
    int meterPosition (float levelDb) const;
    void paintSelectedBand (juce::Graphics&, int band);
    void paintMeter (juce::Graphics&, int band);
    void paintHelp (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};
} // namespace velqor
