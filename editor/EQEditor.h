#pragma once

#include "editor/BandPanel.h"
#include "editor/EditorModel.h"
#include "editor/GraphView.h"
#include "editor/SpectrumAnalyzer.h"
#include "editor/TopBar.h"
#include "theme/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace velqor
{
class AnalyzerFifo;
class EQProcessor;

// The plug-in's window: it owns the model and the pieces (top bar, response graph, band panel),
// wires them together and runs the 60 Hz refresh, of which the spectrum takes the frames of its
// display rate. Message thread only.
class EQEditor : public juce::AudioProcessorEditor,
                 private juce::Timer,
                 private EditorModel::Listener
{
public:
    explicit EQEditor (EQProcessor&);
    ~EQEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // One refresh tick: analyser feed and analysis, the model, the top bar, repaints.
    void refreshFromProcessor();

    EditorModel& model() noexcept { return editorModel; }
    TopBar& topBar() noexcept { return bar; }
    GraphView& graph() noexcept { return graphView; }
    BandPanel& bandPanel() noexcept { return panel; }
    const SpectrumAnalyzer& preAnalyzer() const noexcept { return pre; }
    const SpectrumAnalyzer& postAnalyzer() const noexcept { return post; }

private:
    void timerCallback() override;
    void modelChanged (const ModelChange&) override;
    void drainFifo (AnalyzerFifo&, SpectrumAnalyzer&);

    // The editor holds the keyboard only while it needs keys: a band is selected (Delete,
    // Backspace, Escape), a value is being typed or a menu is open. `afterClick`: the framework
    // took the input focus with the press, whatever was held before.
    void updateKeyboard (bool afterClick);
    std::optional<bool> keysHeld;

    EQProcessor& processor;
    theme::LookAndFeel theme;
    EditorModel editorModel;
    SpectrumAnalyzer pre, post;
    TopBar bar;
    GraphView graphView;
    BandPanel panel;
    std::vector<float> fifoScratch;
    int ticksSinceSpectrumFrame = 0;
    juce::TooltipWindow tooltipWindow { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQEditor)
};
} // namespace velqor
