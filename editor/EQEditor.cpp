#include "editor/EQEditor.h"

#include "editor/AnalyzerSettings.h"
#include "editor/EditorLayout.h"
#include "editor/GraphGeometry.h"
#include "editor/HostX11.h"
#include "processor/EQProcessor.h"
#include "theme/Palette.h"

#include <algorithm>
#include <utility>

namespace velqor
{
namespace
{
constexpr int kFifoScratchSize = 8192;
static_assert (TickPace::kFastHz == analyzer::kTickHz, "the spectrum's frames count full-rate ticks");
constexpr int kHiddenPollHz = 4; // while hidden, only to notice that the window shows again
} // namespace

EQEditor::EQEditor (EQProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      editorModel (p),
      others (p.trackPublisher().openCatalogue(), p.otherTracksChoice()),
      bar (editorModel, p, others),
      graphView (editorModel, p.editorSettings(), pre, post),
      panel (editorModel)
{
    setLookAndFeel (&theme);

    bar.onDisplayChanged = [this] { graphView.repaint(); };
    addAndMakeVisible (bar);
    addAndMakeVisible (graphView);
    addAndMakeVisible (panel);
    graphView.showOtherTracks (&others);

    setWantsKeyboardFocus (true);
    editorModel.addListener (this);
    addMouseListener (this, true);

    // Setting the limits already resizes the window, and every resize is saved into the settings,
    // so the saved size has to be read before.
    using namespace layout;
    auto& settings = processor.editorSettings();
    const int width = std::clamp (settings.uiWidth.load(), kMinWidth, kMaxWidth);
    const int height = std::clamp (settings.uiHeight.load(), kMinHeight, kMaxHeight);
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setSize (width, height);

    fifoScratch.resize (static_cast<size_t> (kFifoScratchSize));
    processor.analyzerFeed().active = settings.analyzerMode > 0;

    refreshFromProcessor();
    frameTimer.startHz (TickPace::kFastHz);
}

EQEditor::~EQEditor()
{
    removeMouseListener (this);
    editorModel.removeListener (this);
    processor.analyzerFeed().active = false;
    processor.trackPublisher().setComparing (false);
    processor.setSoloBand (-1);
    frameTimer.stop();

    // A menu answered later must not reach this editor, and no menu may keep drawing with the theme.
    juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
}

//==============================================================================
void EQEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
}

void EQEditor::resized()
{
    processor.editorSettings().uiWidth = getWidth();
    processor.editorSettings().uiHeight = getHeight();

    const auto layout = layout::computeLayout (getWidth(), getHeight());
    bar.setBounds (0, 0, getWidth(), layout::kTopBarHeight);
    panel.setBounds (layout.bandPanel);
    graphView.setBounds (layout.graph);
}

bool EQEditor::keyPressed (const juce::KeyPress& key)
{
    // Undo and redo are the window's with or without a selection. The framework may give a letter
    // in either case, with Shift or without.
    const auto mods = key.getModifiers();
    const auto letter = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    if (mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (letter == 'z' && ! mods.isShiftDown())
        {
            editorModel.undo();
            return true;
        }
        if ((letter == 'z' && mods.isShiftDown()) || (letter == 'y' && ! mods.isShiftDown()))
        {
            editorModel.redo();
            return true;
        }
    }

    // The other keys act on the selected band; without one, Escape is the host's (closing a window).
    const int selected = editorModel.selectedBand();
    const int code = key.getKeyCode();
    if (selected >= 0 && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        editorModel.removeBand (selected);
        return true;
    }

    if (selected >= 0 && code == juce::KeyPress::escapeKey)
    {
        editorModel.selectBand (-1);
        return true;
    }

    // A key the editor does not use (Space for play and stop, above all) still belongs to the host.
    return hostx11::forward (*this, key);
}

void EQEditor::tick()
{
    // Hosts keep closed plug-in windows alive, hidden: nothing is fed, analysed or painted then.
    if (! showing())
    {
        processor.analyzerFeed().active = false;
        processor.trackPublisher().setComparing (false);
        pace.wake();
        runTimerAt (kHiddenPollHz);
        return;
    }

    hostx11::dispatchQueuedEvents();
    const bool moved = refreshFromProcessor();
    if (moved)
        hostx11::paintNow (*this);
    updateKeyboard (false);
    if (tooltips.has_value() && ! isMouseOver (true))
        tooltips.reset();
    runTimerAt (pace.afterTick (moved));
}

// Component::isShowing() asks the window system whether the window is minimised: on X a round trip
// that waits for the server's answer, on each tick. That is asked a few times a second; whether the
// editor is visible and on the desktop, on every tick.
bool EQEditor::showing()
{
    constexpr juce::uint32 kMinimisedAskedEveryMs = 250;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    auto* peer = getPeer();
    if (peer == nullptr)
        return false;

    const auto now = juce::Time::getMillisecondCounter();
    if (! minimisedAskedMs.has_value() || now - *minimisedAskedMs >= kMinimisedAskedEveryMs)
    {
        minimisedAskedMs = now;
        minimised = peer->isMinimised();
    }
    return ! minimised;
}

// Restarting a timer delays its next callback, so it is restarted only for another rate.
void EQEditor::runTimerAt (int hz)
{
    if (frameTimer.intervalMs() != 1000 / hz)
        frameTimer.startHz (hz);
}

void EQEditor::wake()
{
    if (! tooltips.has_value())
        tooltips.emplace (this, 600);
    pace.wake();
    if (frameTimer.intervalMs() > 0 && isShowing())
        runTimerAt (pace.hz());
}

void EQEditor::modelChanged (const ModelChange& change)
{
    modelMoved = true;
    if (change.selection)
        updateKeyboard (false);
}

void EQEditor::mouseEnter (const juce::MouseEvent&) { wake(); }
void EQEditor::mouseMove (const juce::MouseEvent&) { wake(); }
void EQEditor::mouseDown (const juce::MouseEvent&) { wake(); }
void EQEditor::mouseDrag (const juce::MouseEvent&) { wake(); }
void EQEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { wake(); }

void EQEditor::mouseUp (const juce::MouseEvent&)
{
    wake();
    updateKeyboard (true);
}

void EQEditor::updateKeyboard (bool afterClick)
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool typing = dynamic_cast<const juce::TextEditor*> (focused) != nullptr && isParentOf (focused);
    // An open menu takes its keys (arrows, Return, Escape) through the editor's window.
    const bool menuOpen = juce::Component::getCurrentlyModalComponent() != nullptr;
    const bool needsKeys = editorModel.selectedBand() >= 0 || typing || menuOpen;
    if (! afterClick && keysHeld == needsKeys)
        return;

    keysHeld = needsKeys;
    hostx11::hold (*this, needsKeys);
}

//==============================================================================
void EQEditor::drainFifo (AnalyzerFifo& source, SpectrumAnalyzer& analyzer)
{
    auto& fifo = source.fifo;
    for (;;)
    {
        const int wanted = std::min (fifo.getNumReady(), static_cast<int> (fifoScratch.size()));
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (wanted, start1, size1, start2, size2);
        if (size1 + size2 <= 0)
            return;

        std::copy_n (source.buffer.data() + start1, size1, fifoScratch.data());
        std::copy_n (source.buffer.data() + start2, size2, fifoScratch.data() + size1);
        fifo.finishedRead (size1 + size2);
        analyzer.push (fifoScratch.data(), size1 + size2);
        // The post-EQ queue has one reader: the publisher gets what the window drained.
        if (&source == &processor.analyzerFeed().postEq)
            processor.trackPublisher().push (fifoScratch.data(), size1 + size2);
    }
}

bool EQEditor::refreshFromProcessor()
{
    const auto& settings = processor.editorSettings();
    const int mode = settings.analyzerMode;
    processor.analyzerFeed().active = mode > 0;
    // This instance's own spectrum is analysed for the comparison only while a track is chosen.
    const bool comparing = others.isComparing();
    processor.trackPublisher().setComparing (comparing);

    const double rate = graph::graphSampleRate (processor.getSampleRate());
    const int order = analyzer::fftOrder (settings.analyzerResolution);
    pre.prepare (order, rate);
    post.prepare (order, rate);

    drainFifo (processor.analyzerFeed().preEq, pre);
    drainFifo (processor.analyzerFeed().postEq, post);

    // The spectrum moves only on the frames of its display rate; the meter, the model and the
    // host's changes follow every tick.
    bool spectrumMoved = false;
    const int frameRate = settings.analyzerRate;
    ticksSinceFrame = (ticksSinceFrame + 1) % analyzer::ticksPerFrame (frameRate);
    if (mode > 0 && ticksSinceFrame == 0)
    {
        const int points = analyzer::displayPoints (graphView.getPlotArea().getWidth());
        const float decay = analyzer::frameDecay (settings.analyzerSpeed, frameRate);
        const float rise = analyzer::frameRise (frameRate);
        spectrumMoved = post.computeSpectrum (points, decay, rise);
        if (mode == 2)
            spectrumMoved = pre.computeSpectrum (points, decay, rise) || spectrumMoved;
    }

    // The chosen other tracks follow the display rate's frames too; with none chosen nothing is read.
    bool othersMoved = false;
    if (comparing && ticksSinceFrame == 0)
    {
        const auto nowMs = juce::Time::getMillisecondCounterHiRes();
        const auto seconds = lastOthersFrameMs > 0.0 ? std::clamp ((nowMs - lastOthersFrameMs) / 1000.0, 0.0, 0.5) : 0.0;
        lastOthersFrameMs = nowMs;
        othersMoved = others.refresh (processor.trackPublisher().publishedDb().data(), static_cast<float> (seconds));
    }

    // Each piece repaints what changed for it, and nothing else. Dynamic bands' live gains move on
    // the display rate's frames, as the spectrum does, whether the analyser shows or not.
    editorModel.refresh();
    const bool barMoved = bar.refresh();
    const bool graphMoved = graphView.refresh (spectrumMoved, othersMoved);
    const bool gainsMoved = ticksSinceFrame == 0 && graphView.followDynamics();
    const bool meterMoved = panel.refreshMeter();
    // An open menu answers the keys and the mouse through the window: it keeps the full rate.
    const bool menuOpen = juce::Component::getCurrentlyModalComponent() != nullptr;
    return std::exchange (modelMoved, false) || barMoved || graphMoved || spectrumMoved || othersMoved || gainsMoved || meterMoved || menuOpen;
}
} // namespace velqor
