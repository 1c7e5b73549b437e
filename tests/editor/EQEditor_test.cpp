#include "editor/EQEditor.h"
#include "editor/EditorLayout.h"
#include "editor/support/EditorInput.h"
#include "processor/EQProcessor.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace velqor
{
namespace
{
using Rect = juce::Rectangle<int>;

juce::Image paintEditor (EQEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    return image;
}

juce::Image paintComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// Pixels in the rectangle that are neither of the two fill colours: something was drawn there.
int drawnPixels (const juce::Image& image, Rect area, juce::Colour fill)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != fill)
                ++count;
    return count;
}

void useBand (EQProcessor& processor, int band)
{
    processor.setBandParameter (band, BandParam::used, 1.0f);
}
} // namespace

//==============================================================================
TEST (EditorLayout, TopBarGraphAndPanelAtTheDefaultSize)
{
    EQProcessor processor;
    EQEditor editor (processor);
    ASSERT_EQ (editor.getWidth(), 1120);
    ASSERT_EQ (editor.getHeight(), 700);

    auto& bar = editor.topBar();
    const std::pair<juce::Component*, Rect> cases[] {
        { &bar.undoButton, { 216, 11, 30, 34 } },     { &bar.redoButton, { 245, 11, 30, 34 } },
        { &bar.prevButton, { 291, 11, 34, 34 } },     { &bar.presetButton, { 331, 11, 167, 34 } },
        { &bar.nextButton, { 504, 11, 34, 34 } },     { &bar.aButton, { 554, 11, 28, 34 } },
        { &bar.bButton, { 581, 11, 28, 34 } },        { &bar.copyButton, { 608, 11, 36, 34 } },
        { &bar.analyzerButton, { 664, 11, 92, 34 } }, { &bar.rangeBox, { 762, 11, 92, 34 } },
        { &bar.outputKnob, { 868, 4, 44, 48 } },      { &bar.bypassButton, { 1004, 11, 100, 34 } },
        { &editor.bandPanel(), { 0, 562, 1120, 138 } }, { &editor.graph(), { 14, 66, 1092, 486 } },
    };
    for (const auto& [component, expected] : cases)
        EXPECT_EQ (component->getBounds(), expected) << component->getName() << " " << component->getBounds().toString();
}

// From the minimum width to the default one the top bar's controls grow from compact sizes; at any
// width they stay in their order inside the bar, apart (the segments of one control share their
// border), the arrows as wide as each other, and the preset button never narrower than at 860.
TEST (EditorLayout, TheTopBarKeepsEveryControlInOrderAtEveryWidth)
{
    const auto atMinimum = layout::computeLayout (860, 540);
    EXPECT_EQ (atMinimum.presetButton.getWidth(), 137);
    EXPECT_EQ (atMinimum.nextButton.getWidth(), 26);

    int previousPresetWidth = 0;
    for (int width = 860; width <= 2400; width += 20)
    {
        SCOPED_TRACE (width);
        const auto layout = layout::computeLayout (width, 700);
        const Rect controls[] { layout.undoButton, layout.redoButton, layout.prevButton,     layout.presetButton,
                                layout.nextButton, layout.aButton,    layout.bButton,        layout.copyButton,
                                layout.analyzerButton, layout.rangeBox, layout.outputKnob.withTrimmedTop (7).withTrimmedBottom (7),
                                layout.bypassButton };
        const auto sharesBorderWithLeft = [] (size_t i) { return i == 1 || i == 6 || i == 7; }; // redo, B, copy
        for (size_t i = 0; i < std::size (controls); ++i)
        {
            EXPECT_EQ (controls[i].getY(), 11) << i;
            EXPECT_EQ (controls[i].getHeight(), 34) << i;
            if (i == 0)
                continue;
            if (sharesBorderWithLeft (i))
                EXPECT_EQ (controls[i].getX(), controls[i - 1].getRight() - 1) << i;
            else
                EXPECT_GE (controls[i].getX(), controls[i - 1].getRight() + 4) << i;
        }
        EXPECT_GE (layout.undoButton.getX(), 136) << "room for the title";
        EXPECT_LE (layout.bypassButton.getRight(), width - 16);
        EXPECT_EQ (layout.prevButton.getWidth(), layout.nextButton.getWidth());
        EXPECT_EQ (layout.aButton.getWidth(), layout.bButton.getWidth());
        EXPECT_GE (layout.presetButton.getWidth(), previousPresetWidth);
        EXPECT_LE (layout.presetButton.getWidth(), layout::kMaxPresetWidth);
        previousPresetWidth = layout.presetButton.getWidth();
    }

    // Below the minimum nothing gets a negative size.
    const auto tiny = layout::computeLayout (100, 30);
    for (const auto& r : { tiny.undoButton, tiny.prevButton, tiny.presetButton, tiny.nextButton, tiny.copyButton, tiny.graph, tiny.bandPanel, tiny.outputKnob })
        EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << r.toString();
}

// The band panel's controls at every width: the filter's and the dynamic part's side by side from
// the default width on, taking turns below it; either way inside the panel, right of the band grid,
// apart from each other in their order and never below their compact sizes.
TEST (EditorLayout, TheBandPanelsSectionsSitSideBySideFromTheDefaultWidthAndTakeTurnsBelow)
{
    for (int width = layout::kMinWidth; width <= layout::kMaxWidth; width += 10)
    {
        SCOPED_TRACE (width);
        const auto l = layout::computeBandPanelLayout (width);
        EXPECT_EQ (l.paged, width < layout::kDefaultWidth);

        const std::vector<Rect> filter { l.selectors[0], l.knobs[0], l.knobs[1], l.knobs[2], l.buttons[0] };
        const std::vector<Rect> dynamic { l.dynamicRows[0], l.dynamicKnobs[0], l.dynamicKnobs[1], l.dynamicKnobs[2], l.dynamicKnobs[3] };
        std::vector<std::vector<Rect>> rowsShownTogether;
        if (l.paged)
            rowsShownTogether = { filter, dynamic };
        else
            rowsShownTogether = { [&] { auto all = filter; all.insert (all.end(), dynamic.begin(), dynamic.end()); return all; }() };

        for (auto controls : rowsShownTogether)
        {
            if (l.paged)
                controls.push_back (l.filterTab);
            for (size_t i = 0; i < controls.size(); ++i)
            {
                const auto& r = controls[i];
                EXPECT_GE (r.getX(), layout::kBandControlsX) << i;
                EXPECT_LE (r.getRight(), width - 10) << i;
                EXPECT_GE (r.getY(), 28) << i;
                EXPECT_LE (r.getBottom(), layout::kBandPanelHeight - 12) << i;
                if (i > 0)
                {
                    EXPECT_GE (r.getX(), controls[i - 1].getRight()) << i;
                }
            }
        }
        for (const auto& knob : l.knobs)
            EXPECT_GE (knob.getWidth(), 72);
        for (const auto& knob : l.dynamicKnobs)
            EXPECT_GE (knob.getWidth(), 62);
        for (size_t i = 1; i < 3; ++i)
        {
            EXPECT_EQ (l.selectors[i].getY(), l.selectors[i - 1].getBottom() + 4);
            EXPECT_EQ (l.dynamicRows[i].getX(), l.dynamicRows[0].getX());
        }
        EXPECT_GE (l.selectors[0].getWidth(), 102) << "the longest shape's name fits";
        EXPECT_GE (l.dynamicRows[1].getWidth(), 106) << "the longest detector choice fits";
        EXPECT_EQ (l.paged, l.dynamicDividerX == 0);
        if (l.paged)
        {
            EXPECT_EQ (l.dynamicTab.getY(), l.filterTab.getBottom() + 4);
        }
    }
}

TEST (EditorLayout, SubtitleHasItsLongFormOnceTheTitleZoneHoldsIt)
{
    // The long subtitle reaches past x = 135 on the subtitle line; "FREE" alone does not.
    const Rect pastShortForm (135, 34, 45, 12);
    for (const auto& [width, longForm] : { std::pair { 1100, false }, std::pair { 1110, true } })
    {
        EQProcessor processor;
        processor.editorSettings().uiWidth = width;
        EQEditor editor (processor);
        ASSERT_EQ (editor.getWidth(), width);
        const auto image = paintEditor (editor);
        EXPECT_EQ (drawnPixels (image, pastShortForm, theme::headerBar) > 0, longForm) << width;
        EXPECT_GT (drawnPixels (image, { 102, 34, 30, 12 }, theme::headerBar), 0) << width;
    }
}

//==============================================================================
TEST (EditorSize, OpensAtTheSavedSizeWithinTheLimits)
{
    struct Case { int savedWidth, savedHeight, width, height; };
    const Case cases[] {
        { 1120, 700, 1120, 700 },
        { 1500, 900, 1500, 900 },   // not the minimum that setting the limits passes through
        { 5000, 100, 2400, 540 },
        { -3, 99999, 860, 1600 },
    };
    for (const auto& c : cases)
    {
        EQProcessor processor;
        processor.editorSettings().uiWidth = c.savedWidth;
        processor.editorSettings().uiHeight = c.savedHeight;
        EQEditor editor (processor);
        EXPECT_EQ (editor.getBounds(), Rect (0, 0, c.width, c.height)) << c.savedWidth << " x " << c.savedHeight;
        EXPECT_EQ (processor.editorSettings().uiWidth.load(), c.width);
        EXPECT_EQ (processor.editorSettings().uiHeight.load(), c.height);
    }
}

TEST (EditorSize, ResizesStayWithinTheLimitsAndAreSaved)
{
    EQProcessor processor;
    EQEditor editor (processor);
    ASSERT_TRUE (editor.isResizable());

    const std::pair<Rect, Rect> cases[] {
        { { 0, 0, 1300, 800 }, { 0, 0, 1300, 800 } },
        { { 0, 0, 400, 300 }, { 0, 0, 860, 540 } },
        { { 0, 0, 9000, 9000 }, { 0, 0, 2400, 1600 } },
    };
    for (const auto& [requested, expected] : cases)
    {
        editor.setBoundsConstrained (requested);
        EXPECT_EQ (editor.getBounds(), expected);
        EXPECT_EQ (processor.editorSettings().uiWidth.load(), expected.getWidth());
        EXPECT_EQ (processor.editorSettings().uiHeight.load(), expected.getHeight());
    }

    // A new editor on the same processor opens where the last one was left.
    editor.setSize (1400, 1000);
    EQEditor second (processor);
    EXPECT_EQ (second.getBounds(), Rect (0, 0, 1400, 1000));
}

//==============================================================================
TEST (EditorSelection, KeysRemoveOrDeselectTheSelectedBand)
{
    struct Case { int keyCode; bool selectBand3, consumed, band3Used; };
    const Case cases[] {
        { juce::KeyPress::deleteKey, true, true, false },
        { juce::KeyPress::backspaceKey, true, true, false },
        { juce::KeyPress::deleteKey, false, false, true },  // nothing selected: the key goes on
        { juce::KeyPress::escapeKey, true, true, true },
        { juce::KeyPress::escapeKey, false, false, true }, // nothing selected: the host's key
        { 'a', true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyCode);
        EQProcessor processor;
        useBand (processor, 3);
        EQEditor editor (processor);
        if (c.selectBand3)
        {
            editor.model().selectBand (3);
            ASSERT_EQ (editor.model().selectedBand(), 3);
        }

        EXPECT_EQ (editor.keyPressed (juce::KeyPress (c.keyCode, juce::ModifierKeys::shiftModifier, 0)), c.consumed);
        EXPECT_EQ (processor.getBandSettings()[3].used, c.band3Used);
        EXPECT_EQ (editor.model().selectedBand(), c.consumed ? -1 : (c.selectBand3 ? 3 : -1));
    }
}

TEST (EditorSelection, HostTakingTheSelectedBandOutOfUseClearsSelectionAndSoloInOneTick)
{
    EQProcessor processor;
    useBand (processor, 3);
    EQEditor editor (processor);
    editor.model().selectBand (3);
    processor.setSoloBand (3);

    processor.setBandParameter (3, BandParam::used, 0.0f);
    editor.refreshFromProcessor();

    EXPECT_EQ (editor.model().selectedBand(), -1);
    EXPECT_EQ (processor.getSoloBand(), -1);
    EXPECT_FALSE (editor.model().bands()[3].used);
}

// What a loaded state changes without touching a band still shows within one tick: an ended solo
// and another display range. The range box does not send its change back.
TEST (EditorSelection, AStateLoadThatEndsASoloOrChangesTheRangeShowsAtTheNextTick)
{
    EQProcessor processor;
    useBand (processor, 2);
    processor.editorSettings().displayRange = 1;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    processor.editorSettings().displayRange = 3;
    EQEditor editor (processor);
    editor.model().selectBand (2);
    editor.bandPanel().soloButton.setToggleState (true, juce::dontSendNotification);
    editor.bandPanel().soloButton.onClick();
    ASSERT_EQ (processor.getSoloBand(), 2);
    editor.refreshFromProcessor();

    struct BoxChanges : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++count; }
        int count = 0;
    } boxChanges;
    editor.topBar().rangeBox.addListener (&boxChanges);

    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    editor.refreshFromProcessor();

    EXPECT_EQ (processor.getSoloBand(), -1);
    EXPECT_FALSE (editor.bandPanel().soloButton.getToggleState());
    EXPECT_EQ (editor.topBar().rangeBox.getSelectedId(), 2);
    EXPECT_EQ (boxChanges.count, 0);
    EXPECT_EQ (processor.editorSettings().displayRange.load(), 1);
    editor.topBar().rangeBox.removeListener (&boxChanges);

    // And the first click on SOLO solos again.
    editor.bandPanel().soloButton.setToggleState (true, juce::dontSendNotification);
    editor.bandPanel().soloButton.onClick();
    EXPECT_EQ (processor.getSoloBand(), 2);
}

TEST (EditorSelection, ASoloOfABandThatIsNotInUseEndsAtTheNextTick)
{
    EQProcessor processor;
    useBand (processor, 2);
    useBand (processor, 5);
    EQEditor editor (processor);
    editor.model().selectBand (2);
    processor.setSoloBand (5);

    editor.refreshFromProcessor();
    EXPECT_EQ (processor.getSoloBand(), 5) << "a solo of a band in use stays";

    processor.setBandParameter (5, BandParam::used, 0.0f);
    editor.refreshFromProcessor();
    EXPECT_EQ (processor.getSoloBand(), -1);
    EXPECT_EQ (editor.model().selectedBand(), 2) << "the selection is another band's and stays";
}

TEST (EditorSelection, TheSnapshotFollowsEveryChange)
{
    EQProcessor processor;
    EQEditor editor (processor);
    processor.setBandParameter (4, BandParam::gain, 3.25f);
    processor.setBandParameter (4, BandParam::used, 1.0f);
    editor.refreshFromProcessor();
    EXPECT_DOUBLE_EQ (editor.model().bands()[4].gain, 3.25);
    EXPECT_TRUE (editor.model().bands()[4].used);
}

//==============================================================================
TEST (EditorLifetime, ClosingEndsTheSoloAndTheAnalyserFeed)
{
    for (const int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        EQProcessor processor;
        useBand (processor, 1);
        processor.editorSettings().analyzerMode = mode;
        {
            EQEditor editor (processor);
            EXPECT_EQ (processor.analyzerFeed().active.load(), mode > 0);
            editor.refreshFromProcessor();
            EXPECT_EQ (processor.analyzerFeed().active.load(), mode > 0);
            processor.setSoloBand (1);
        }
        EXPECT_FALSE (processor.analyzerFeed().active.load());
        EXPECT_EQ (processor.getSoloBand(), -1);
    }
}

TEST (EditorLifetime, TheRefreshDrainsBothFifosAndPreparesTheAnalysers)
{
    EQProcessor processor;
    processor.editorSettings().analyzerResolution = 3;
    EQEditor editor (processor);

    // More than the scratch buffer holds at once, so the drain takes several reads.
    std::vector<float> samples (20000, 0.25f);
    for (auto* fifo : { &processor.analyzerFeed().preEq, &processor.analyzerFeed().postEq })
        fifo->pushSamples (samples.data(), nullptr, static_cast<int> (samples.size()));

    editor.refreshFromProcessor();
    EXPECT_EQ (processor.analyzerFeed().preEq.fifo.getNumReady(), 0);
    EXPECT_EQ (processor.analyzerFeed().postEq.fifo.getNumReady(), 0);
    EXPECT_EQ (editor.preAnalyzer().getFftSize(), 16384);
    EXPECT_EQ (editor.postAnalyzer().getSampleRate(), 48000.0);

    processor.editorSettings().analyzerResolution = 99; // a damaged setting stays within the analyser's sizes
    editor.refreshFromProcessor();
    EXPECT_EQ (editor.postAnalyzer().getFftSize(), 16384);
}

//==============================================================================
namespace
{
// One block through the processor whose only non-zero sample is `peak`, as the meter sees it.
void playPeak (EQProcessor& processor, float peak)
{
    processor.prepareToPlay (48000.0, 8);
    juce::AudioBuffer<float> audio (2, 8);
    audio.clear();
    audio.setSample (0, 3, peak);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
}

struct Meter
{
    // At 1120 x 700 the knob is (868, 4, 44, 48): the track starts at x 918, y 46, 80 x 3.
    static constexpr int trackX = 918, trackY = 47;

    static juce::Colour pixelAt (EQEditor& editor, int offset)
    {
        return paintEditor (editor).getPixelAt (trackX + offset, trackY);
    }
};
} // namespace

TEST (EditorMeter, LevelColourAndRelease)
{
    const juce::Colour teal (0xff4fd1c5);
    struct Case { float peak; juce::Colour start, end; };
    const Case cases[] {
        { 1.5f, theme::clip, theme::clip },     // above full scale: full, in the clip colour
        { 1.0f, teal, teal },                       // full scale: full, not clipping
        { 0.001f, theme::outline, theme::outline }, // -60 dB: empty
        { 0.0316f, teal, theme::outline },        // -30 dB: half
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        EQProcessor processor;
        EQEditor editor (processor);
        playPeak (processor, c.peak);
        editor.refreshFromProcessor();
        EXPECT_EQ (Meter::pixelAt (editor, 2), c.start);
        EXPECT_EQ (Meter::pixelAt (editor, 77), c.end);
    }

    EQProcessor processor;
    EQEditor editor (processor);
    playPeak (processor, 0.5f);
    editor.refreshFromProcessor();
    for (int tick = 1; tick <= 3; ++tick)
    {
        editor.refreshFromProcessor();
        EXPECT_NEAR (editor.topBar().getOutputLevel(), 0.5 * std::pow (0.9, tick), 1.0e-6);
    }
}

// At 64 samples a block, twelve blocks pass between two ticks; a peak in any of them must show.
TEST (EditorMeter, APeakInABlockBetweenTicksShows)
{
    EQProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    EQEditor editor (processor);
    editor.refreshFromProcessor();

    juce::MidiBuffer midi;
    for (int block = 0; block < 12; ++block)
    {
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        if (block == 4)
            audio.setSample (0, 17, 1.0f);
        processor.processBlock (audio, midi);
    }
    editor.refreshFromProcessor();
    EXPECT_FLOAT_EQ (editor.topBar().getOutputLevel(), 1.0f);

    editor.refreshFromProcessor();
    EXPECT_LT (editor.topBar().getOutputLevel(), 1.0f) << "taken once, then released";
}

TEST (EditorMeter, NonFiniteOrHugePeaksCannotStickTheMeter)
{
    for (const float peak : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f })
    {
        SCOPED_TRACE (peak);
        EQProcessor processor;
        EQEditor editor (processor);
        playPeak (processor, peak);
        editor.refreshFromProcessor();
        EXPECT_TRUE (std::isfinite (editor.topBar().getOutputLevel()));

        for (int tick = 0; tick < 60; ++tick)
            editor.refreshFromProcessor();
        EXPECT_LT (editor.topBar().getOutputLevel(), 0.01f) << "a second after the signal stops";
    }
}

//==============================================================================
TEST (EditorPaint, TopBarStripLogoTitleAndOutputValue)
{
    EQProcessor processor;
    processor.parameterState().getParameter ("output")->setValueNotifyingHost (
        processor.parameterState().getParameter ("output")->convertTo0to1 (1.5f));
    EQEditor editor (processor);
    const auto image = paintEditor (editor);

    EXPECT_EQ (image.getPixelAt (200, 5), theme::headerBar);
    EXPECT_EQ (image.getPixelAt (640, 55), theme::outline);
    EXPECT_EQ (image.getPixelAt (640, 56), theme::background);
    EXPECT_GT (drawnPixels (image, { 18, 13, 76, 30 }, theme::headerBar), 50) << "logo";
    EXPECT_GT (drawnPixels (image, { 102, 10, 60, 26 }, theme::headerBar), 50) << "title";
    EXPECT_GT (drawnPixels (image, { 918, 7, 90, 12 }, theme::headerBar), 20) << "OUTPUT caption";

    // The value text follows the knob: "+1.50 dB" is wider than "0.00 dB".
    const int withGain = drawnPixels (image, { 918, 20, 90, 16 }, theme::headerBar);
    editor.topBar().outputKnob.setValue (0.0);
    const int atZero = drawnPixels (paintEditor (editor), { 918, 20, 90, 16 }, theme::headerBar);
    EXPECT_GT (withGain, atZero);
    EXPECT_GT (atZero, 0);
}

TEST (EditorFonts, LabelsInsideTheEditorDrawInTheEmbeddedFont)
{
    EQProcessor processor;
    EQEditor editor (processor);

    const auto labelImage = [&editor] (juce::Label& label)
    {
        label.setText ("Gain 12.5 dB Wg", juce::dontSendNotification);
        label.setBounds (0, 0, 160, 24);
        editor.addAndMakeVisible (label);
        auto image = paintComponent (label);
        editor.removeChildComponent (&label);
        return image;
    };

    juce::Label defaultFont;
    juce::Label embedded;
    embedded.setFont (theme::textFont (15.0f));
    const auto drawn = labelImage (defaultFont);
    const auto expected = labelImage (embedded);
    ASSERT_GT (drawnPixels (expected, { 0, 0, 160, 24 }, juce::Colours::transparentBlack), 50);
    EXPECT_EQ (differingPixels (drawn, expected), 0);

    // The same label outside the editor's theme shows what the fault looked like: another typeface.
    juce::LookAndFeel_V4 plain;
    juce::Label outside;
    outside.setLookAndFeel (&plain);
    outside.setColour (juce::Label::textColourId, theme::text);
    outside.setText ("Gain 12.5 dB Wg", juce::dontSendNotification);
    outside.setBounds (0, 0, 160, 24);
    EXPECT_GT (differingPixels (paintComponent (outside), expected), 0);
    outside.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
// Records the areas a window would repaint: every child's repaint reaches the editor, in its
// coordinates, through the cached-image hook, before it would reach a window.
struct RepaintLog : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add (Rect (0, 0, 100000, 100000)); return true; }
    bool invalidate (const Rect& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
};

struct RepaintRig
{
    EQProcessor processor;
    std::unique_ptr<EQEditor> editor;
    RepaintLog* log = new RepaintLog();
    juce::MidiBuffer midi;
    juce::Random random { 3 };

    explicit RepaintRig (int analyzerMode, int analyzerRate = kDefaultAnalyzerRate)
    {
        processor.prepareToPlay (48000.0, 800);
        processor.editorSettings().analyzerMode = analyzerMode;
        processor.editorSettings().analyzerRate = analyzerRate;
        processor.setCurrentProgram (31);
        editor = std::make_unique<EQEditor> (processor);
        editor->setVisible (true);
        editor->setCachedComponentImage (log); // the editor owns it
        settle();
    }

    // A tick's worth of audio: noise, one full-scale sample, or silence.
    void play (float level)
    {
        juce::AudioBuffer<float> block (2, 800);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
        processor.processBlock (block, midi);
    }

    void settle()
    {
        for (int tick = 0; tick < 200; ++tick)
        {
            play (0.0f);
            editor->refreshFromProcessor();
        }
        log->areas.clear();
    }

    juce::RectangleList<int> tick()
    {
        log->areas.clear();
        editor->refreshFromProcessor();
        return log->areas;
    }

    Rect graphArea() { return editor->graph().getBounds(); }
};
} // namespace

TEST (EditorRepaint, ATickWithNothingNewRepaintsNothing)
{
    for (const int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        RepaintRig rig (mode);
        for (int tick = 0; tick < 5; ++tick)
        {
            rig.play (0.0f);
            EXPECT_TRUE (rig.tick().isEmpty()) << "silence, tick " << tick;
        }
    }
}

TEST (EditorRepaint, AMovingMeterRepaintsOnlyItsOwnArea)
{
    RepaintRig rig (0);
    rig.play (0.5f);
    const auto areas = rig.tick();
    ASSERT_FALSE (areas.isEmpty());
    const auto bounds = areas.getBounds();
    const auto knob = rig.editor->topBar().outputKnob.getBounds();
    EXPECT_LE (bounds.getHeight(), 6);
    EXPECT_LE (bounds.getWidth(), 84);
    EXPECT_GE (bounds.getX(), knob.getRight());
    EXPECT_FALSE (bounds.intersects (rig.graphArea()));
}

TEST (EditorRepaint, ABandChangeRepaintsTheGraph)
{
    RepaintRig rig (0);
    rig.processor.setBandParameter (2, BandParam::gain, 5.0f);
    EXPECT_TRUE (rig.tick().containsRectangle (rig.graphArea()));
}

// A dynamic band moving on noise repaints the graph on the display rate's frames, whether the
// analyser shows or not, and the meter on the ticks between; at rest, in silence, it repaints
// nothing.
TEST (EditorRepaint, AMovingDynamicBandRepaintsOnTheDisplayRatesFramesAndARestingOneNothing)
{
    for (const int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        RepaintRig rig (mode, 2);
        const int band = 2;   // a Bell in the program
        rig.processor.setBandParameter (band, BandParam::range, -12.0f);
        rig.processor.setBandParameter (band, BandParam::attack, 0.5f);
        rig.processor.setBandParameter (band, BandParam::dynamic, 1.0f);
        rig.editor->model().selectBand (band);
        rig.settle();
        for (int tick = 0; tick < 5; ++tick)
        {
            rig.play (0.0f);
            EXPECT_TRUE (rig.tick().isEmpty()) << "resting in silence, tick " << tick;
        }

        // The threshold half way into the knee below the level the noise gives: the gain keeps moving.
        rig.play (0.3f);
        rig.play (0.3f);
        const float level = rig.processor.dynamicReading (band).levelDb;
        ASSERT_GT (level, -60.0f);
        rig.processor.setBandParameter (band, BandParam::threshold, level - 6.0f);
        rig.tick();

        const auto graph = rig.graphArea();
        int graphRepaints = 0, meterRepaints = 0;
        const auto meter = rig.editor->bandPanel().meterBounds() + rig.editor->bandPanel().getPosition();
        for (int tick = 0; tick < 60; ++tick)
        {
            rig.play (0.3f);
            const auto areas = rig.tick();
            graphRepaints += areas.containsRectangle (graph) ? 1 : 0;
            meterRepaints += areas.intersectsRectangle (meter) ? 1 : 0;
        }
        EXPECT_LE (graphRepaints, 15) << "15 frames a second";
        EXPECT_GE (graphRepaints, 10);
        EXPECT_GT (meterRepaints, 30);
        EXPECT_NE (rig.editor->graph().shownGainOffsetDb (band), 0.0f);
    }
}

// Over one second of ticks on noise, the spectrum is repainted on the frames of the display rate,
// in strips around its lines' old and new places: a fraction of the plot between its highest
// point and the floor, which a frame repainted whole before.
TEST (EditorRepaint, AMovingSpectrumRepaintsStripsAroundItsLinesAtTheDisplayRate)
{
    const auto size = [] (const juce::RectangleList<int>& areas)
    {
        long pixels = 0;
        for (const auto& r : areas)
            pixels += static_cast<long> (r.getWidth()) * r.getHeight();
        return pixels;
    };

    for (const int rate : { 0, 1, 2 })
    {
        const int framesPerSecond = 60 >> rate;
        SCOPED_TRACE (testing::Message() << framesPerSecond << " frames a second");
        RepaintRig rig (2, rate);
        const auto plot = rig.editor->graph().getPlotArea().getSmallestIntegerContainer() + rig.graphArea().getPosition();
        int spectrumRepaints = 0;
        long repainted = 0, downToTheFloor = 0;
        juce::RectangleList<int> last;
        for (int tick = 0; tick < 60; ++tick)
        {
            rig.play (0.3f);
            auto areas = rig.tick();
            areas.clipTo (plot);
            if (areas.isEmpty())
                continue;
            ++spectrumRepaints;
            last = areas;
            repainted += size (areas);
            downToTheFloor += size (juce::RectangleList<int> (plot.withTop (areas.getBounds().getY())));
        }
        EXPECT_LE (spectrumRepaints, framesPerSecond);
        EXPECT_GE (spectrumRepaints, framesPerSecond * 9 / 10) << "noise moves the spectrum on almost every frame";
        EXPECT_LT (repainted, downToTheFloor / 2);
        EXPECT_TRUE (last.intersectsRectangle (plot.withBottom (plot.getCentreY()))) << "loud noise reaches above the middle";
    }
}

// Painting only the areas each tick asks for keeps the same graph as painting the whole window,
// while noise plays, grows louder, and stops (the spectrum disappears): a moving spectrum leaves
// nothing behind.
TEST (EditorRepaint, PaintingOnlyTheAreasATickAsksForKeepsTheWholePicture)
{
    RepaintRig rig (2, 0);
    auto kept = paintEditor (*rig.editor);
    for (int tick = 0; tick < 36; ++tick)
    {
        rig.play (tick < 10 ? 0.05f : tick < 20 ? 0.5f : 0.0f);
        const auto areas = rig.tick();
        {
            juce::Graphics g (kept);
            g.reduceClipRegion (areas);
            rig.editor->paintEntireComponent (g, false);
        }
        // The meter draws its level finer than the whole pixels by which it asks to be repainted.
        const auto graph = rig.graphArea();
        EXPECT_EQ (differingPixels (kept.getClippedImage (graph), paintEditor (*rig.editor).getClippedImage (graph)), 0) << "tick " << tick;
    }
}

// Between two frames of the spectrum, the rest of the window answers on the tick or at once: a
// node dragged with the mouse, a band the host changed.
TEST (EditorRepaint, ANodeDragOrAHostChangeRepaintsAtOnceBetweenSpectrumFrames)
{
    RepaintRig rig (2, 2);
    auto& graph = rig.editor->graph();
    const int band = rig.processor.addBand (FilterShape::Bell, 1000.0, 0.0, 1.0);
    rig.play (0.3f);
    rig.tick();
    for (int tick = 0; tick < 4; ++tick) // to just after a spectrum frame
    {
        rig.play (0.3f);
        if (rig.tick().intersectsRectangle (rig.graphArea()))
            break;
    }

    const auto node = graph.nodePosition (band);
    const auto to = node + juce::Point<float> (0.0f, -40.0f);
    graph.mouseDown (mouseAt (graph, node, leftButton));
    rig.log->areas.clear();
    graph.mouseDrag (mouseAt (graph, to, leftButton, node));
    EXPECT_TRUE (rig.log->areas.containsRectangle (rig.graphArea())) << "the drag repaints before any tick";
    graph.mouseUp (mouseAt (graph, to, {}, node));

    rig.processor.setBandParameter (band, BandParam::gain, -5.0f);
    rig.play (0.3f);
    EXPECT_TRUE (rig.tick().containsRectangle (rig.graphArea())) << "the host's change repaints on the next tick";
}

// Hosts keep closed windows alive: an editor that is hidden, or not on the desktop at all, neither
// feeds nor analyses, and its timer only looks a few times a second for the window showing again.
TEST (EditorPace, AnEditorOffTheScreenFeedsNothingAndOnlyPollsForShowingAgain)
{
    RepaintRig rig (2);
    rig.play (0.3f);
    rig.editor->refreshFromProcessor();
    ASSERT_TRUE (rig.processor.analyzerFeed().active);
    for (const bool visible : { true, false })
    {
        SCOPED_TRACE (visible ? "visible, without a window" : "hidden");
        rig.editor->setVisible (visible);
        rig.processor.analyzerFeed().active = true;
        rig.editor->tick();
        EXPECT_FALSE (rig.processor.analyzerFeed().active);
        EXPECT_EQ (rig.editor->tickHz(), 4);
    }
}

// What keeps the refresh at its full rate: a tick says whether anything moved. A still window's
// ticks find nothing; audio, a meter still falling, the host's change of a band, of the range or
// of the program each count, as long as they show.
TEST (EditorPace, ATickFindsMovementOnlyWhileSomethingShowsIt)
{
    for (const int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        RepaintRig rig (mode);
        rig.play (0.0f);
        EXPECT_FALSE (rig.editor->refreshFromProcessor()) << "silence";

        rig.play (0.3f);
        EXPECT_TRUE (rig.editor->refreshFromProcessor()) << "noise";
        int fallingTicks = 0;
        for (; fallingTicks < 200; ++fallingTicks)
        {
            rig.play (0.0f);
            if (! rig.editor->refreshFromProcessor())
                break;
        }
        EXPECT_GT (fallingTicks, 20) << "the meter and the spectrum keep falling after the noise stops";
        EXPECT_LT (fallingTicks, 200) << "and settle";

        rig.processor.setBandParameter (2, BandParam::gain, 4.0f);
        EXPECT_TRUE (rig.editor->refreshFromProcessor()) << "a band the host changed";
        EXPECT_FALSE (rig.editor->refreshFromProcessor());
        rig.processor.editorSettings().displayRange = (rig.processor.editorSettings().displayRange + 1) % 3;
        EXPECT_TRUE (rig.editor->refreshFromProcessor()) << "the range";
        rig.processor.setCurrentProgram (3);
        EXPECT_TRUE (rig.editor->refreshFromProcessor()) << "a program";
        EXPECT_FALSE (rig.editor->refreshFromProcessor());
    }
}
} // namespace velqor
