#pragma once

#include "editor/BandPanel.h"
#include "editor/EditorModel.h"
#include "editor/FrameTimer.h"
#include "editor/GraphView.h"
#include "editor/OtherTracks.h"
#include "editor/SpectrumAnalyzer.h"
#include "editor/TickPace.h"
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
// wires them together and runs the 60 Hz refresh, of which the spectrum takes the frames of the
// display rate; the refresh slows down while nothing moves (TickPace). Message thread only.
class EQEditor : public juce::AudioProcessorEditor,
                 private EditorModel::Listener
{
public:
    explicit EQEditor (EQProcessor&);
    ~EQEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    // The user's input anywhere in the window brings the refresh back to its full rate.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // One refresh tick: analyser feed and analysis, the model, the top bar, repaints. Returns
    // whether anything moved: audio, the host's changes, an open menu.
    bool refreshFromProcessor();

    // What the timer does: the refresh while the window shows, then the pace of the next ticks.
    void tick();
    // The refresh timer's rate now.
    int tickHz() const noexcept { return frameTimer.intervalMs() > 0 ? 1000 / frameTimer.intervalMs() : 0; }

    EditorModel& model() noexcept { return editorModel; }
    TopBar& topBar() noexcept { return bar; }
    GraphView& graph() noexcept { return graphView; }
    BandPanel& bandPanel() noexcept { return panel; }
    const SpectrumAnalyzer& preAnalyzer() const noexcept { return pre; }
    const SpectrumAnalyzer& postAnalyzer() const noexcept { return post; }
    OtherTracks& otherTracks() noexcept { return others; }

private:
    void modelChanged (const ModelChange&) override;
    void drainFifo (AnalyzerFifo&, SpectrumAnalyzer&);
    void runTimerAt (int hz);
    void wake();
    bool showing();

    // The editor holds the keyboard only while it needs keys: a band is selected (Delete,
    // Backspace, Escape), a value is being typed or a menu is open. `afterClick`: the framework
    // took the input focus with the press, whatever was held before.
    void updateKeyboard (bool afterClick);
    std::optional<bool> keysHeld;

    EQProcessor& processor;
    theme::LookAndFeel theme;
    EditorModel editorModel;
    SpectrumAnalyzer pre, post;
    OtherTracks others;
    double lastOthersFrameMs = 0.0;
    TopBar bar;
    GraphView graphView;
    BandPanel panel;
    std::vector<float> fifoScratch;
    int ticksSinceFrame = 0;
    TickPace pace;
    bool modelMoved = false;
    std::optional<juce::uint32> minimisedAskedMs;
    bool minimised = false;
    // Only while the pointer is over the window: the tooltips' timer and the pointer polling it
    // starts wake the GUI thread ten to twenty times a second.
    std::optional<juce::TooltipWindow> tooltips;
    // Last, so that it stops before anything a tick uses goes.
    FrameTimer frameTimer { [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQEditor)
};
} // namespace velqor
