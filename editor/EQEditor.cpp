#include "editor/EQEditor.h"

#include "editor/AnalyzerSettings.h"
#include "editor/EditorLayout.h"
#include "editor/GraphGeometry.h"
#include "editor/PresetMenus.h"
#include "editor/ResponseCurves.h"
#include "editor/ValueText.h"
#include "processor/EQProcessor.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

#include "VelqorBinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kFifoScratchSize = 8192;
constexpr int kRefreshHz = 60;
constexpr float kMeterRelease = 0.9f;

// Far above any level the meter can show (+12 dBFS); keeps a huge peak from holding the clip colour for long.
constexpr float kMaxMeterLevel = 4.0f;

const juce::Colour kMeterColour { 0xff4fd1c5 };

// Width of the meter bar for a level (linear), 0 at -60 dB or below, full at 0 dB and above.
float meterFraction (float level)
{
    const float db = level > 0.0f ? std::max (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return std::clamp ((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}
} // namespace

EQEditor::EQEditor (EQProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      bandSnapshot (p.getBandSettings()),
      graph (*this),
      bandPanel (*this)
{
    setLookAndFeel (&theme);

    logo = juce::Drawable::createFromImageData (VelqorBinaryData::quenwicklogo_svg, VelqorBinaryData::quenwicklogo_svgSize);

    const auto addButton = [this] (juce::TextButton& button, const char* tooltip, std::function<void()> onClick)
    {
        button.setTooltip (tooltip);
        button.onClick = std::move (onClick);
        addAndMakeVisible (button);
    };
    addButton (prevButton, "Previous preset", [this] { stepPreset (*this, -1); });
    addButton (nextButton, "Next preset", [this] { stepPreset (*this, +1); });
    addButton (presetButton, "Presets", [this] { showPresetMenu (*this); });
    addButton (analyzerButton, "Spectrum analyzer: what to show, resolution and speed", [this] { showAnalyzerMenu (*this); });

    fillRangeBox (rangeBox, processor.displayRange);
    rangeBox.onChange = [this] { handleRangeChange (*this); };
    rangeBox.setTooltip ("Display range of the EQ curve");
    addAndMakeVisible (rangeBox);

    outputKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    outputKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    outputKnob.setColour (juce::Slider::rotarySliderFillColourId, eqtheme::accent);
    outputKnob.setDoubleClickReturnValue (true, 0.0);
    outputKnob.setTooltip ("Output gain. Double-click for 0 dB.");
    outputKnob.setMouseDragSensitivity (300);
    addAndMakeVisible (outputKnob);
    outputAttachment = std::make_unique<KnobAttachment> (*processor.parameters.getParameter ("output"), outputKnob);

    bypassButton.setColour (juce::ToggleButton::tickColourId, eqtheme::accent);
    bypassButton.setTooltip ("Bypass the whole EQ");
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, "bypass", bypassButton);

    addAndMakeVisible (graph);
    addAndMakeVisible (bandPanel);

    setWantsKeyboardFocus (true);

    // Setting the limits already resizes the window, and every resize is saved into uiWidth and
    // uiHeight, so the saved size has to be read before.
    using namespace editorlayout;
    const int width = std::clamp (processor.uiWidth.load(), kMinWidth, kMaxWidth);
    const int height = std::clamp (processor.uiHeight.load(), kMinHeight, kMaxHeight);
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setSize (width, height);

    fifoScratch.resize (static_cast<size_t> (kFifoScratchSize));
    processor.analyzerActive = processor.analyzerMode > 0;

    refreshFromProcessor();
    startTimerHz (kRefreshHz);
}

EQEditor::~EQEditor()
{
    processor.analyzerActive = false;
    processor.soloBand = -1;
    stopTimer();

    // A menu answered later must not reach this editor, and no menu may keep drawing with the theme.
    juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::Rectangle<int> EQEditor::topStrip() const
{
    return getLocalBounds().removeFromTop (editorlayout::kTopBarHeight);
}

void EQEditor::paint (juce::Graphics& g)
{
    g.fillAll (eqtheme::background);

    g.setColour (eqtheme::headerBar);
    g.fillRect (topStrip());
    g.setColour (eqtheme::outline);
    g.drawHorizontalLine (editorlayout::kTopBarHeight - 1, 0.0f, static_cast<float> (getWidth()));

    if (logo != nullptr)
        logo->drawWithin (g, { 18.0f, 13.0f, 76.0f, 30.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

    g.setColour (eqtheme::text);
    g.setFont (eqtheme::displayFont (24.0f, true));
    g.drawText ("EQ", 102, 10, 60, 26, juce::Justification::centredLeft, true);

    const bool longSubtitle = prevButton.getX() >= editorlayout::kLongSubtitleMinX;
    g.setColour (eqtheme::textMuted);
    g.setFont (eqtheme::capsFont (9.5f));
    g.drawText (longSubtitle ? "12 BANDS  /  FREE" : "FREE", 102, 34, std::max (prevButton.getX() - 108, 0), 12,
                juce::Justification::centredLeft, true);

    paintOutputStrip (g);
}

void EQEditor::paintOutputStrip (juce::Graphics& g)
{
    const auto knob = outputKnob.getBounds();
    const int x = knob.getRight() + 6;

    g.setColour (eqtheme::textMuted);
    g.setFont (eqtheme::capsFont (9.5f));
    g.drawText ("OUTPUT", x, knob.getY() + 3, 90, 12, juce::Justification::centredLeft, true);

    g.setColour (eqtheme::text);
    g.setFont (eqtheme::displayFont (13.0f, false));
    g.drawText (formatGain (outputKnob.getValue()), x, knob.getY() + 16, 90, 16, juce::Justification::centredLeft, true);

    const juce::Rectangle<float> track (static_cast<float> (x), static_cast<float> (knob.getBottom() - 6), 80.0f, 3.0f);
    g.setColour (eqtheme::outline);
    g.fillRoundedRectangle (track, 1.5f);

    g.setColour (outputLevel > 1.0f ? eqtheme::clip : kMeterColour);
    g.fillRoundedRectangle (track.withWidth (80.0f * meterFraction (outputLevel)), 1.5f);
}

void EQEditor::resized()
{
    processor.uiWidth = getWidth();
    processor.uiHeight = getHeight();

    const auto layout = editorlayout::computeLayout (getWidth(), getHeight());
    prevButton.setBounds (layout.prevButton);
    presetButton.setBounds (layout.presetButton);
    nextButton.setBounds (layout.nextButton);
    analyzerButton.setBounds (layout.analyzerButton);
    rangeBox.setBounds (layout.rangeBox);
    outputKnob.setBounds (layout.outputKnob);
    bypassButton.setBounds (layout.bypassButton);
    bandPanel.setBounds (layout.bandPanel);
    graph.setBounds (layout.graph);
}

bool EQEditor::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (selectedBand < 0)
            return false;

        processor.removeBand (selectedBand);
        selectBand (-1);
        return true;
    }

    // Escape with nothing selected is the host's (closing a window, stopping a dialog).
    if (code == juce::KeyPress::escapeKey && selectedBand >= 0)
    {
        selectBand (-1);
        return true;
    }
    return false;
}

void EQEditor::timerCallback()
{
    refreshFromProcessor();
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
    }
}

void EQEditor::refreshFromProcessor()
{
    const int mode = processor.analyzerMode;
    processor.analyzerActive = mode > 0;

    const double rate = eqgraph::graphSampleRate (processor.getSampleRate());
    const int order = analyzersettings::fftOrder (processor.analyzerResolution);
    preAnalyzer.prepare (order, rate);
    postAnalyzer.prepare (order, rate);

    drainFifo (processor.preEqFifo, preAnalyzer);
    drainFifo (processor.postEqFifo, postAnalyzer);

    if (mode > 0)
    {
        const int points = analyzersettings::displayPoints (graph.getPlotArea().getWidth());
        const float decay = analyzersettings::decay (processor.analyzerSpeed);
        postAnalyzer.computeSpectrum (points, decay);
        if (mode == 2)
            preAnalyzer.computeSpectrum (points, decay);
    }

    const auto bands = processor.getBandSettings();
    // Exact, except that NaN equals NaN: a non-finite value from a host must not refresh the panel every tick.
    const bool bandsChanged = ! sameBands (bands, bandSnapshot);
    bandSnapshot = bands;

    // The host (automation, a program change, a loaded state) may take the selected band out of use.
    bool selectionCleared = false;
    if (selectedBand >= 0 && ! bandSnapshot[static_cast<size_t> (selectedBand)].used)
    {
        if (processor.soloBand.load() >= 0)
            processor.soloBand = -1;
        selectedBand = -1;
        selectionCleared = true;
    }

    // A solo outlives its band only if nobody looks: a band removed elsewhere must not stay auditioned.
    const int solo = processor.soloBand.load();
    if (solo >= 0 && solo < kNumBands && ! bandSnapshot[static_cast<size_t> (solo)].used)
    {
        processor.soloBand = -1;
        selectionCleared = true;
    }

    // A loaded state or a program ends a solo without touching a band; the SOLO button follows.
    const int soloNow = processor.soloBand.load();
    const bool soloChanged = soloNow != shownSolo;
    shownSolo = soloNow;

    if (bandsChanged || selectionCleared || soloChanged)
        bandPanel.refresh();

    showDisplayRange (rangeBox, processor.displayRange);

    presetButton.setButtonText (presetLabel (processor.currentPreset.load(), bandSnapshot));

    const float peak = processor.takeOutputPeak();
    const float newPeak = std::isfinite (peak) ? std::clamp (peak, 0.0f, kMaxMeterLevel) : 0.0f;
    outputLevel = std::max (outputLevel * kMeterRelease, newPeak);

    graph.repaint();
    repaint (topStrip());
}

void EQEditor::selectBand (int index)
{
    if (index >= 0)
    {
        const auto bands = processor.getBandSettings();
        if (index >= kNumBands || ! bands[static_cast<size_t> (index)].used)
            index = -1;
    }

    const int solo = processor.soloBand.load();
    if (solo >= 0 && solo != index)
        processor.soloBand = -1;

    selectedBand = std::max (index, -1);
    bandPanel.refresh();
    graph.repaint();
}
