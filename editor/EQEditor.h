#pragma once

#include "editor/BandPanel.h"
#include "editor/GraphView.h"
#include "editor/KnobAttachment.h"
#include "editor/SpectrumAnalyzer.h"
#include "processor/BandSettings.h"
#include "theme/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class AnalyzerFifo;
class EQProcessor;

// The plug-in's window: top bar, response graph, band panel. It keeps the view state (selection,
// band snapshot, analysers) and refreshes it 60 times a second from the processor. Message thread only.
class EQEditor : public juce::AudioProcessorEditor,
                 public juce::Timer
{
public:
    explicit EQEditor (EQProcessor&);
    ~EQEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

    // One refresh tick: analyser feed and analysis, band snapshot, preset label, meter, repaints.
    void refreshFromProcessor();

    // Selects band 0..11, or none with -1; a band not in use counts as none. Ends a solo of another band.
    void selectBand (int index);

    // The level the meter shows: the output peak with a falling release.
    float getOutputLevel() const noexcept { return outputLevel; }

    // Shared with the graph and the band panel, which read them directly.
    EQProcessor& processor;
    eqtheme::LookAndFeel theme;
    int selectedBand = -1;
    SpectrumAnalyzer preAnalyzer, postAnalyzer;
    BandSnapshot bandSnapshot;
    GraphView graph;
    BandPanel bandPanel;

private:
    std::unique_ptr<juce::Drawable> logo;

public:
    // The top bar's controls; the menus (PresetMenus.h) work on them.
    juce::TextButton prevButton { "<" }, nextButton { ">" }, presetButton { "FLAT" }, analyzerButton { "ANALYZER" };
    juce::ComboBox rangeBox;
    juce::Slider outputKnob;
    juce::ToggleButton bypassButton { "BYPASS" };

private:
    std::unique_ptr<KnobAttachment> outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::vector<float> fifoScratch;
    float outputLevel = 0.0f;
    int shownSolo = -1; // the solo band the panel last showed
    juce::TooltipWindow tooltipWindow { this, 600 };

    void drainFifo (AnalyzerFifo&, SpectrumAnalyzer&);
    void paintOutputStrip (juce::Graphics&);
    juce::Rectangle<int> topStrip() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQEditor)
};
