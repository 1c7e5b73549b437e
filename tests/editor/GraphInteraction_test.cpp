/*
 * Drives a real EQEditor over an EQProcessor with synthetic mouse, wheel and menu input on its
 * graph, then reads the processor's live band settings to check what each gesture wrote. Expected
 * values come from the graph's own coordinate mappings, passed through stored so they match the
 * parameter's rounding exactly. A HostLog is created around each gesture, and its counts of
 * gesture begins and changes per parameter are compared with what that gesture should touch.
 * Table-driven tests remove every band at the start of each case so each case starts from an empty
 * table. The last test checks hoverInfoLines on its own, without an editor.
 */
#include "editor/BandMenu.h"
#include "editor/EQEditor.h"
#include "editor/FineDrag.h"
#include "editor/NodeEditing.h"
#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"
#include "editor/support/EditorInput.h"
#include "editor/support/HostLog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace velqor
{
namespace
{
// Short names for the shapes so each case table fits on one line.
constexpr auto bell = FilterShape::Bell;
constexpr auto lowShelf = FilterShape::LowShelf;
constexpr auto lowCut = FilterShape::LowCut;
constexpr auto highCut = FilterShape::HighCut;
constexpr auto notch = FilterShape::Notch;
constexpr auto bandPass = FilterShape::BandPass;
constexpr auto tiltShelf = FilterShape::TiltShelf;

// A plain, a Shift (fine) and an Alt press; each keeps the left-button flag, so the graph sees a
// left press with the extra key.
const auto left = leftButton;
const auto shiftLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

class GraphInteractionTest : public ::testing::Test
{
protected:
    EQProcessor processor;
    // Held by unique_ptr so a test can destroy the editor mid-test and check the gestures that
    // closes; graph refers into the editor and must not be used after that reset.
    std::unique_ptr<EQEditor> editor = std::make_unique<EQEditor> (processor);
    GraphView& graph = editor->graph();

    int addBand (FilterShape shape, double freq, double gain, double q = 1.0)
    {
        // The processor takes the band first, then the editor is refreshed so the graph's node
        // positions include it before any event is sent.
        const auto band = processor.addBand (shape, freq, gain, q);
        editor->refreshFromProcessor();
        return band;
    }

    // Reads the processor's settings, not the editor model's copy, so a check sees what the
    // gesture wrote to the host side.
    BandSettings live (int band) const { return processor.getBandSettings()[static_cast<size_t> (band)]; }

    juce::RangedAudioParameter& parameter (int band, BandParam suffix)
    {
        return *processor.parameterState().getParameter (bandParameterId (band, suffix));
    }

    // The value the processor reads back after a parameter was set to this plain value: the parameter
    // keeps it at its step, and the tree reads it through one more round trip of the normalised value.
    double stored (int band, BandParam suffix, double value)
    {
        auto& p = parameter (band, suffix);
        // held is the value after the parameter snaps it to its step; the second round trip gives
        // exactly what live reads back, so tests can compare with EXPECT_EQ.
        const auto held = p.convertFrom0to1 (p.convertTo0to1 (static_cast<float> (value)));
        return p.convertFrom0to1 (p.convertTo0to1 (held));
    }

    // This overload takes the point the press began at, as the mouseDrag calls here pass; the
    // other one serves presses, releases and clicks.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, juce::Point<float> downAt, int clicks = 1)
    {
        return mouseAt (graph, position, mods, downAt, clicks);
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods = left, int clicks = 1)
    {
        return mouseAt (graph, position, mods, clicks);
    }

    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left) { velqor::drag (graph, from, to, mods); }
    void doubleClick (juce::Point<float> at) { velqor::doubleClick (graph, at); }
    void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {}) { turnWheel (graph, at, deltaY, mods); }

    // 300 Hz at -8 dB, used as a point with no node under it in the tests that press or turn the
    // wheel there.
    juce::Point<float> emptySpot() const { return { graph.xForFrequency (300.0), graph.yForDb (-8.0) }; }
};

// A Bell cut below the ±12 dB display is pinned at the plot's bottom edge: it is grabbed there
// and a drag moves it from its own level, back into view.
TEST_F (GraphInteractionTest, ANodeBeyondTheRangeIsGrabbedAtTheEdgeAndDraggedFromItsLevel)
{
    // displayRange is an index into the display ranges; with ±12 dB, a gain of -12.9 dB lies
    // beyond the range and the node is pinned at the bottom edge.
    processor.editorSettings().displayRange = 2; // ±12 dB
    editor->refreshFromProcessor();
    const int band = addBand (bell, 1000.0, -12.9);
    const auto pinned = graph.nodePosition (band);
    ASSERT_EQ (graph.bandAt (pinned), band);

    drag (pinned, pinned.translated (0.0f, -40.0f));
    // The expected gain starts from the band's own level, -12.9 dB, moved 40 px up, not from the
    // pinned pixel the press landed on.
    const double expected = graph.dbForY (graph.yForDb (-12.9) - 40.0f);
    EXPECT_NEAR (live (band).gain, stored (band, BandParam::gain, expected), 1.0e-3);
    EXPECT_GT (live (band).gain, -12.0) << "the drag brought it back into view";
}

TEST_F (GraphInteractionTest, NodeDragSetsWhatTheGeometryGivesForTheTarget)
{
    struct Case
    {
        const char* name;
        FilterShape shape;
        juce::Point<float> offset;
        bool shift;
    };
    const Case cases[] = {
        { "bell up and right", bell, { 120.0f, -60.0f }, false },
        { "shelf down and left", lowShelf, { -200.0f, 90.0f }, false },
        { "tilt shelf, fine", tiltShelf, { 100.0f, -50.0f }, true },
        { "bell beyond the right and top edges", bell, { 2000.0f, -2000.0f }, false },
        { "notch keeps its gain", notch, { 80.0f, -80.0f }, false },
        { "low cut keeps its gain", lowCut, { -40.0f, 60.0f }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every band is removed so each case starts from an empty table, whatever the previous
        // case added.
        for (int b = 0; b < kNumBands; ++b)
            processor.removeBand (b);

        const auto band = addBand (c.shape, 800.0, 3.0, 2.5);
        const auto before = live (band);
        const auto from = graph.nodePosition (band);
        // The handler sees the offset as the movements of the drag, rounded as floats.
        FineDrag fine;
        // FineDrag is fed the midpoint and then the end, so delta is the node movement it yields
        // for this offset, scaled down when Shift is held.
        fine.start (from);
        fine.follow ((from + from + c.offset) / 2.0f, c.shift);
        const auto delta = fine.follow (from + c.offset, c.shift) - from;

        HostLog log (processor);
        drag (from, from + c.offset, c.shift ? shiftLeft : left);

        // The new frequency is the old node's x plus delta, mapped back and held within 20 Hz to
        // 20 kHz, which the case dragged 2000 px right relies on.
        const auto freq = std::clamp (graph.frequencyForX (graph.xForFrequency (before.freq) + delta.x), 20.0, 20000.0);
        const auto after = live (band);
        EXPECT_EQ (after.freq, stored (band, BandParam::freq, freq));
        // Gain shapes also take the vertical movement, clamped to ±24 dB; notch and low cut must
        // keep their gain unchanged.
        if (shapeUsesGain (c.shape))
            EXPECT_DOUBLE_EQ (after.gain, stored (band, BandParam::gain, std::clamp (graph.dbForY (graph.yForDb (before.gain) + delta.y), -24.0, 24.0)));
        else
            EXPECT_EQ (after.gain, before.gain);
        EXPECT_EQ (after.q, before.q);
        EXPECT_EQ (editor->model().selectedBand(), band);

        // One gesture per dragged parameter from press to release, whatever the shape.
        EXPECT_EQ (log.beginsOf (band, BandParam::freq), 1);
        // Gain opens exactly one gesture even for shapes whose gain the drag leaves as it was.
        EXPECT_EQ (log.beginsOf (band, BandParam::gain), 1);
        log.expectClean();
    }
}

TEST_F (GraphInteractionTest, ShiftDragMovesATenthOfTheWay)
{
    const auto band = addBand (bell, 500.0, 0.0);
    const auto from = graph.nodePosition (band);

    drag (from, from + juce::Point<float> (100.0f, 0.0f), shiftLeft);
    const auto shifted = live (band).freq;

    // The band is put back at 500 Hz so a plain 10 px drag starts where the 100 px Shift drag did;
    // both must land on the same frequency.
    processor.setBandParameter (band, BandParam::freq, 500.0f);
    editor->refreshFromProcessor();
    drag (from, from + juce::Point<float> (10.0f, 0.0f));

    EXPECT_NEAR (shifted, live (band).freq, 1e-3);
    EXPECT_GT (shifted, 500.5);
}

// Shift pressed or released in the middle of a drag scales the movements after it, as on the
// panel's knobs: the node never jumps.
TEST_F (GraphInteractionTest, ShiftInTheMiddleOfADragDoesNotJump)
{
    const auto band = addBand (bell, 500.0, 0.0);
    const auto from = graph.nodePosition (band);
    const auto freqAt = [&] (float dx) { return stored (band, BandParam::freq, graph.frequencyForX (from.x + dx)); };
    const auto at = [&] (float dx) { return from + juce::Point<float> (dx, 0.0f); };

    // nodeX is where the node should be, measured from the press point; all rows belong to one
    // continuous drag.
    struct Step { float mouseX; bool shift; float nodeX; };
    const Step steps[] {
        { 100.0f, false, 100.0f }, // plain: the node follows the mouse
        { 100.0f, true, 100.0f },  // Shift pressed without a movement: it stays
        { 200.0f, true, 110.0f },  // a tenth of the next 100 px
        { 200.0f, false, 110.0f }, // Shift released: it stays
        { 250.0f, false, 160.0f }, // and follows the mouse again
    };
    // Driven by hand rather than through drag so one drag can span several steps with the modifier
    // changing between them.
    graph.mouseDown (event (from, left));
    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << "mouse at +" << step.mouseX << ", shift " << step.shift);
        graph.mouseDrag (event (at (step.mouseX), step.shift ? shiftLeft : left, from));
        // The tolerance is relative: a tenth of a percent of the frequency.
        EXPECT_NEAR (live (band).freq, freqAt (step.nodeX), 1e-3 * live (band).freq);
    }
    graph.mouseUp (event (at (250.0f), {}, from));
}

TEST_F (GraphInteractionTest, WidthHandleDragChangesOnlyQAndOnlyForShapesWithHandles)
{
    struct Case
    {
        FilterShape shape;
        double octavesAway; // where the upper handle is dragged to, from the band's frequency
        bool fine;
        double expectedQ;   // 0: the band keeps its Q
    };
    // A handle dragged N octaves above the centre sets the bandwidth to 2N octaves: 1 octave gives
    // Q = 2 / (4 - 1) = 0.667, and 2 octaves gives Q = 4 / 15 = 0.267. At 0 octaves Q is held at
    // its 40 maximum. The fine case moves the bandwidth a tenth of the way towards 2 octaves.
    const Case cases[] = {
        { bell, 1.0, false, 0.667 },
        { notch, 2.0, false, 0.267 },
        { bandPass, 0.0, false, 40.0 },
        { bell, 1.0, true, graph::qFromBandwidth (graph::bandwidthFromQ (0.707) + (2.0 - graph::bandwidthFromQ (0.707)) * 0.1) },
        { lowShelf, 1.0, false, 0.0 },
        { lowCut, 1.0, false, 0.0 },
        { tiltShelf, 1.0, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << static_cast<int> (c.shape) << ", " << c.octavesAway << " octaves, fine " << c.fine);
        for (int b = 0; b < kNumBands; ++b)
            processor.removeBand (b);
        const auto band = addBand (c.shape, 1000.0, 4.0, 0.707);
        editor->model().selectBand (band);
        const auto before = live (band);

        // The handle's place, computed from the Q as for a band that has handles.
        const auto handle = juce::Point<float> (graph.xForFrequency (graph::widthHandleFrequency (1000.0, 0.707, 1)), graph.nodePosition (band).y);
        // The target is also 40 px lower, so the case shows that vertical movement of a width
        // handle leaves gain alone.
        const auto target = juce::Point<float> (graph.xForFrequency (1000.0 * std::pow (2.0, c.octavesAway)), handle.y + 40.0f);

        HostLog log (processor);
        drag (handle, target, c.fine ? shiftLeft : left);

        const auto after = live (band);
        EXPECT_EQ (after.freq, before.freq);
        EXPECT_EQ (after.gain, before.gain);
        if (c.expectedQ > 0.0)
        {
            EXPECT_NEAR (after.q, c.expectedQ, 0.002);
            EXPECT_EQ (log.beginsOf (band, BandParam::q), 1);
            EXPECT_EQ (log.beginsOf (band, BandParam::freq), 0);
        }
        else
        {
            EXPECT_EQ (after.q, before.q);
            // For shapes without handles the press at that spot must write nothing at all.
            EXPECT_EQ (log.changes, 0);
        }
        log.expectClean();
    }
}

TEST_F (GraphInteractionTest, WheelChangesQInItsDirectionWithinBounds)
{
    struct Case
    {
        double startQ;
        float deltaY;
        bool shift;
        double expectedQ;
    };
    // One wheel step of 0.1 multiplies Q by about 1.35 and -0.1 divides by it. With Shift the
    // factor is about 1.03, a tenth of the change in log terms (ln 1.3499 ≈ 0.3, ln 1.0305 ≈
    // 0.03). Q stays within 0.1 to 40, as the rows starting at 30 and at 0.2 show.
    const Case cases[] = {
        { 1.0, 0.1f, false, 1.3499 },
        { 1.0, -0.1f, false, 1.0 / 1.3499 },
        { 1.0, 0.1f, true, 1.0305 },
        { 30.0, 1.0f, false, 40.0 },
        { 0.2, -1.0f, false, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "Q " << c.startQ << ", deltaY " << c.deltaY << ", shift " << c.shift);
        for (int b = 0; b < kNumBands; ++b)
            processor.removeBand (b);
        const auto band = addBand (bell, 2000.0, 2.0, c.startQ);

        HostLog log (processor);
        wheel (graph.nodePosition (band), c.deltaY, c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());

        EXPECT_NEAR (live (band).q, c.expectedQ, 1e-3 * c.expectedQ);
        // Freq is compared with its stored value to show the wheel wrote only Q and left the
        // frequency where addBand put it.
        EXPECT_EQ (live (band).freq, stored (band, BandParam::freq, 2000.0));
        EXPECT_EQ (editor->model().selectedBand(), band);
        EXPECT_EQ (log.beginsOf (band, BandParam::q), 1);
        log.expectClean();
    }
}

TEST_F (GraphInteractionTest, WheelOffANodeActsOnTheSelectedBandAndOnNothingWithoutOne)
{
    const auto band = addBand (bell, 2000.0, 2.0, 1.0);
    // -1 clears the selection, so the first wheel turn has no band to act on.
    editor->model().selectBand (-1);

    wheel (emptySpot(), 0.1f);
    EXPECT_FLOAT_EQ (static_cast<float> (live (band).q), 1.0f);

    editor->model().selectBand (band);
    wheel (emptySpot(), 0.1f);
    EXPECT_NEAR (live (band).q, 1.3499, 1e-3);
}

TEST_F (GraphInteractionTest, WheelDuringADragLeavesTheDragsGesturesAlone)
{
    const auto band = addBand (bell, 2000.0, 2.0, 1.0);
    const auto node = graph.nodePosition (band);

    HostLog log (processor);
    graph.mouseDown (event (node));
    // Turning the wheel over the node while the press is held must not write Q, so the drag's
    // gestures stay the only ones opened.
    wheel (node, 0.5f);
    EXPECT_FLOAT_EQ (static_cast<float> (live (band).q), 1.0f);
    graph.mouseUp (event (node, {}));
    log.expectClean();
}

TEST_F (GraphInteractionTest, AltClickSwitchesTheBandWithoutMovingIt)
{
    const auto band = addBand (bell, 700.0, -5.0);
    const auto node = graph.nodePosition (band);
    const auto before = live (band);

    for (const auto expectedOn : { false, true })
    {
        HostLog log (processor);
        // Each Alt press flips the on switch once, off in the first round and on again in the
        // second. The 50 px drag after it must not move the band or open a freq gesture.
        graph.mouseDown (event (node, altLeft));
        graph.mouseDrag (event (node + juce::Point<float> (50.0f, 50.0f), altLeft, node));
        graph.mouseUp (event (node, {}));

        EXPECT_EQ (live (band).on, expectedOn);
        EXPECT_EQ (live (band).freq, before.freq);
        EXPECT_EQ (live (band).gain, before.gain);
        EXPECT_EQ (log.beginsOf (band, BandParam::on), 1);
        EXPECT_EQ (log.beginsOf (band, BandParam::freq), 0);
        log.expectClean();
    }
}

TEST_F (GraphInteractionTest, PressSelectsANodeAndEmptySpaceDeselects)
{
    const auto band = addBand (bell, 700.0, 0.0);
    graph.mouseDown (event (graph.nodePosition (band)));
    graph.mouseUp (event (graph.nodePosition (band), {}));
    EXPECT_EQ (editor->model().selectedBand(), band);

    // clicks = 2 marks the second press of a double-click, which must not clear the selection.
    graph.mouseDown (event (emptySpot(), left, 2));
    EXPECT_EQ (editor->model().selectedBand(), band) << "the second press of a double-click keeps the selection";

    graph.mouseDown (event (emptySpot()));
    EXPECT_EQ (editor->model().selectedBand(), -1);
}

TEST_F (GraphInteractionTest, HitTestPrefersTheSelectedNodeOnlyWithinThreePixels)
{
    // Bands 2 and 5 on one vertical line, 10 px apart; a click at distance d2 from band 2's node and
    // d5 from band 5's.
    for (int b = 0; b < 6; ++b)
        addBand (bell, 1000.0, 0.0);
    // Six bells at 1000 Hz and 0 dB take bands 0 to 5; removing 0, 1, 3 and 4 leaves bands 2 and 5
    // on one vertical line.
    for (const auto b : { 0, 1, 3, 4 })
        processor.removeBand (b);
    // Pixels per dB near 0 dB, so a gain of 10 / pixelsPerDb puts band 5's node 10 px above band
    // 2's.
    const auto pixelsPerDb = graph.yForDb (0.0) - graph.yForDb (1.0);
    processor.setBandParameter (5, BandParam::gain, 10.0f / pixelsPerDb);
    editor->refreshFromProcessor();

    const auto p2 = graph.nodePosition (2), p5 = graph.nodePosition (5);
    const auto s = p2.getDistanceFrom (p5);
    ASSERT_NEAR (s, 10.0f, 0.1f);

    struct Case
    {
        int selected;
        float d2, d5;
        int expected;
    };
    const Case cases[] = {
        { 5, 4.0f, 8.0f, 2 },   // 8 is not below 4 + 3
        { 5, 6.0f, 8.0f, 5 },   // 8 < 6 + 3
        { 2, 8.0f, 6.0f, 5 },   // the nearer node of a higher band still wins
        { 5, 12.0f, 14.5f, 5 }, // under 12 + 3, even beyond the 13 px a node counts within
    };

    // axis is the unit vector from node 2 to node 5, and across is its normal.
    const auto axis = (p5 - p2) / s;
    const juce::Point<float> across (-axis.y, axis.x);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "selected " << c.selected << ", d2 " << c.d2 << ", d5 " << c.d5);
        editor->model().selectBand (c.selected);
        // Intersects circles of radius d2 and d5 around the two nodes. For d2 = 4, d5 = 8 and s =
        // 10: along = (16 - 64 + 100) / 20 = 2.6, and off = sqrt(16 - 6.76) ≈ 3.04.
        const auto along = (c.d2 * c.d2 - c.d5 * c.d5 + s * s) / (2.0f * s);
        const auto off = std::sqrt (std::max (0.0f, c.d2 * c.d2 - along * along));
        const auto at = p2 + axis * along + across * off;
        EXPECT_EQ (graph.bandAt (at), c.expected);
    }
}

TEST_F (GraphInteractionTest, DoubleClickOnEmptySpaceAddsTheFirstFreeBandAtThePointer)
{
    struct Case
    {
        double freq, gain;
        FilterShape shape;
        double q, expectedGain;
    };
    // At 1 kHz a bell is added at the pointer's gain with Q 1. At 30 Hz a low cut and at 15 kHz a
    // high cut are added, each with gain 0 and Q 0.707 whatever the pointer's height.
    const Case cases[] = {
        { 1000.0, 6.0, bell, 1.0, 6.0 },
        { 30.0, -4.0, lowCut, 0.707, 0.0 },
        { 15000.0, 5.0, highCut, 0.707, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.freq);
        for (int b = 0; b < kNumBands; ++b)
            processor.removeBand (b);
        // Bands 0 and 1 are filled, then 0 is freed, so band 0 is the first free slot while band 1
        // stays in use.
        addBand (bell, 100.0, 0.0);
        addBand (bell, 200.0, 0.0);
        processor.removeBand (0);
        editor->refreshFromProcessor();

        const juce::Point<float> at (graph.xForFrequency (c.freq), graph.yForDb (c.gain));
        HostLog log (processor);
        doubleClick (at);

        const auto added = live (0);
        EXPECT_TRUE (added.used);
        EXPECT_EQ (added.type, c.shape);
        EXPECT_NEAR (added.freq, stored (0, BandParam::freq, graph.frequencyForX (at.x)), 1e-6 * c.freq);
        EXPECT_NEAR (added.gain, c.expectedGain, 0.01);
        EXPECT_FLOAT_EQ (static_cast<float> (added.q), static_cast<float> (c.q));
        EXPECT_EQ (editor->model().selectedBand(), 0);
        EXPECT_TRUE (editor->model().bands()[0].used) << "the new node is known before the next refresh";
        log.expectClean();
    }
}

TEST_F (GraphInteractionTest, DoubleClickFarAboveTheRangeClampsTheGain)
{
    // Index 4 gives ±30 dB, so 29 dB lies on the plot but above the 24 dB the new band's gain is
    // clamped to.
    processor.editorSettings().displayRange = 4; // ±30 dB
    editor->refreshFromProcessor();
    doubleClick ({ graph.xForFrequency (1000.0), graph.yForDb (29.0) });
    EXPECT_DOUBLE_EQ (live (0).gain, 24.0);
}

TEST_F (GraphInteractionTest, DoubleClickOnANodeRemovesItAndEndsAnySolo)
{
    const auto removed = addBand (bell, 300.0, 3.0);
    const auto other = addBand (bell, 3000.0, 3.0);
    // The solo is on the other band: removing a band must end any solo, not only the removed
    // band's own.
    processor.setSoloBand (other);

    HostLog log (processor);
    doubleClick (graph.nodePosition (removed));

    EXPECT_FALSE (live (removed).used);
    EXPECT_TRUE (live (other).used);
    EXPECT_EQ (processor.getSoloBand(), -1);
    EXPECT_EQ (editor->model().selectedBand(), -1);
    log.expectClean();
}

TEST_F (GraphInteractionTest, DoubleClickWithAllBandsInUseAddsNothing)
{
    // Frequencies 25, 26, … Hz at 0 dB fill every band, none of them near the empty spot's -8 dB.
    for (int b = 0; b < kNumBands; ++b)
        addBand (bell, 25.0 + b, 0.0);

    HostLog log (processor);
    doubleClick (emptySpot());
    EXPECT_EQ (log.changes, 0);
    log.expectClean();
}

TEST_F (GraphInteractionTest, DegeneratePlotOrNonFiniteValuesWriteNothing)
{
    const auto band = addBand (bell, 1000.0, 0.0);
    const auto node = graph.nodePosition (band);

    // A host that sends NaN: the band's live values are not finite, so nothing derived from them is.
    parameter (band, BandParam::freq).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    parameter (band, BandParam::q).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    {
        HostLog log (processor);
        graph.mouseDown (event (node));
        graph.mouseDrag (event (node + juce::Point<float> (40.0f, 0.0f), left, node));
        graph.mouseUp (event (node, {}));
        editor->model().selectBand (band);
        wheel (emptySpot(), 0.2f);
        EXPECT_FALSE (std::isfinite (live (band).freq));
        EXPECT_FALSE (std::isfinite (live (band).q));
        log.expectClean();
    }

    // A plot no taller than its insets: nothing is hit and nothing added.
    processor.setBandParameter (band, BandParam::freq, 1000.0f);
    processor.setBandParameter (band, BandParam::q, 1.0f);
    editor->refreshFromProcessor();
    // 30 px is below the 36 px the two 18 px insets need, so the plot cannot map points back to
    // values.
    graph.setSize (300, 30);
    HostLog log (processor);
    doubleClick ({ 100.0f, 10.0f });
    drag ({ 100.0f, 10.0f }, { 150.0f, 20.0f });
    wheel ({ 100.0f, 10.0f }, 0.2f);
    for (const auto& b : processor.getBandSettings())
        EXPECT_TRUE (std::isfinite (b.freq) && std::isfinite (b.gain) && std::isfinite (b.q));
    EXPECT_TRUE (live (band).used);
    // Band 1 still free shows the double-click added nothing.
    EXPECT_FALSE (live (1).used);
    log.expectClean();
}

TEST_F (GraphInteractionTest, GesturesCloseWhenAPressIsLostOrTheEditorCloses)
{
    const auto first = addBand (bell, 300.0, 0.0);
    const auto second = addBand (bell, 3000.0, 0.0);

    HostLog log (processor);
    // A press whose release never arrived, then a press on another node.
    graph.mouseDown (event (graph.nodePosition (first)));
    graph.mouseDown (event (graph.nodePosition (second)));
    // The first press's gestures are closed when the second press arrives, so only the second
    // node's two remain open.
    EXPECT_EQ (log.openGestures(), 2) << "only the second drag's freq and gain";
    EXPECT_EQ (graph.dragBand, second);

    // Destroying the editor must close the open gestures; each band's freq still began exactly
    // once.
    editor.reset();
    log.expectClean();
    EXPECT_EQ (log.beginsOf (first, BandParam::freq), 1);
    EXPECT_EQ (log.beginsOf (second, BandParam::freq), 1);
}

TEST_F (GraphInteractionTest, BandMenuOffersTheBandsChoicesWithTheCurrentOnesTicked)
{
    const auto band = addBand (highCut, 9000.0, 0.0);
    processor.setBandParameter (band, BandParam::place, 2.0f);
    processor.setSoloBand (band);

    struct Item
    {
        juce::String text;
        bool enabled, ticked;
    };
    std::map<int, Item> items;
    const auto menu = createBandMenu (editor->model(), band);
    // Passing true makes the iterator walk into submenus, so every choice is collected by its ID;
    // entries with ID 0, such as submenu headings, are skipped.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID != 0)
            items[item.itemID] = { item.text, item.isEnabled, item.isTicked };
    }

    const std::map<int, juce::String> texts {
        { 1, "On" }, { 2, "Solo (listen to this band)" }, { 3, "Remove band" },
        { 100, "Bell" }, { 101, "Low Shelf" }, { 102, "High Shelf" }, { 103, "Low Cut" }, { 104, "High Cut" },
        { 105, "Notch" }, { 106, "Band Pass" }, { 107, "Tilt Shelf" },
        { 200, "6 dB/oct" }, { 201, "12 dB/oct" }, { 202, "18 dB/oct" }, { 203, "24 dB/oct" }, { 204, "36 dB/oct" }, { 205, "48 dB/oct" },
        { 300, "Stereo" }, { 301, "Mid" }, { 302, "Side" }, { 303, "Left" }, { 304, "Right" },
    };
    ASSERT_EQ (items.size(), texts.size());
    for (const auto& [id, text] : texts)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (items[id].text, text);
        // Ticked are On and Solo, High Cut (104) for the type, 24 dB/oct (203) for the band's
        // slope and Side (302) from place 2.
        EXPECT_EQ (items[id].ticked, id == 1 || id == 2 || id == 104 || id == 203 || id == 302);
    }

    // Looks only at the top level, where Slope is a submenu entry; it must turn disabled once the
    // band becomes a notch.
    const auto slopeEnabled = [this, band]
    {
        const auto top = createBandMenu (editor->model(), band);
        for (juce::PopupMenu::MenuItemIterator it (top); it.next();)
            if (it.getItem().text == "Slope")
                return it.getItem().isEnabled;
        return false;
    };
    EXPECT_TRUE (slopeEnabled());
    processor.setBandParameter (band, BandParam::type, static_cast<float> (notch));
    EXPECT_FALSE (slopeEnabled());
}

TEST_F (GraphInteractionTest, EachMenuItemDoesWhatItsNumberSays)
{
    struct Case
    {
        int result;
        BandParam suffix; // the parameter the item sets, with its value
        float value;
    };
    // IDs map to values by offset: 100 plus the type, 200 plus the slope index, 300 plus the
    // place. For example, 105 sets type 5, Notch, and 304 sets place 4. ID 1 flips On from 1 to 0.
    const Case cases[] = {
        { 100, BandParam::type, 0.0f }, { 105, BandParam::type, 5.0f }, { 107, BandParam::type, 7.0f },
        { 200, BandParam::slope, 0.0f }, { 205, BandParam::slope, 5.0f },
        { 300, BandParam::place, 0.0f }, { 304, BandParam::place, 4.0f },
        { 1, BandParam::on, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        for (int b = 0; b < kNumBands; ++b)
            processor.removeBand (b);
        addBand (bell, 100.0, 0.0);
        const auto band = addBand (lowCut, 200.0, 0.0);
        // The band is a low cut at place 2, so every type and place choice here differs from its
        // current value and counts as one change.
        processor.setBandParameter (band, BandParam::place, 2.0f);
        const auto before = live (band);

        HostLog log (processor);
        applyBandMenuResult (editor->model(), band, c.result);

        EXPECT_EQ (parameter (band, c.suffix).convertFrom0to1 (parameter (band, c.suffix).getValue()), c.value);
        EXPECT_EQ (log.changes, 1);
        EXPECT_EQ (live (band).freq, before.freq);
        log.expectClean();
    }
}

TEST_F (GraphInteractionTest, MenuSoloTogglesAndRemoveDeselects)
{
    const auto a = addBand (bell, 100.0, 0.0);
    const auto b = addBand (bell, 1000.0, 0.0);

    applyBandMenuResult (editor->model(), a, kBandMenuSolo);
    EXPECT_EQ (processor.getSoloBand(), a);
    applyBandMenuResult (editor->model(), b, kBandMenuSolo);
    EXPECT_EQ (processor.getSoloBand(), b) << "soloing one band replaces the other's solo";
    applyBandMenuResult (editor->model(), b, kBandMenuSolo);
    EXPECT_EQ (processor.getSoloBand(), -1);

    // On is flipped twice, so it ends where it began.
    applyBandMenuResult (editor->model(), a, kBandMenuOn);
    applyBandMenuResult (editor->model(), a, kBandMenuOn);
    EXPECT_TRUE (live (a).on);

    editor->model().selectBand (a);
    processor.setSoloBand (a);
    applyBandMenuResult (editor->model(), a, kBandMenuRemove);
    EXPECT_FALSE (live (a).used);
    EXPECT_EQ (editor->model().selectedBand(), -1);
    EXPECT_EQ (processor.getSoloBand(), -1);
}

TEST_F (GraphInteractionTest, LateMenuChoiceForABandGoneMeanwhileDoesNothing)
{
    const auto band = addBand (bell, 1000.0, 0.0);
    processor.removeBand (band);

    HostLog log (processor);
    // 0 is no choice and the rest are valid IDs; for a band already removed, and for bands 12 and
    // -1, none may write anything.
    for (const auto result : { 0, 1, 2, 3, 101, 203, 302 })
        applyBandMenuResult (editor->model(), band, result);
    applyBandMenuResult (editor->model(), 12, kBandMenuSolo);
    applyBandMenuResult (editor->model(), -1, kBandMenuSolo);

    EXPECT_EQ (log.changes, 0);
    EXPECT_EQ (processor.getSoloBand(), -1);
}

TEST (NodeEditingText, HoverLinesFollowTheShape)
{
    const juce::StringArray places { "Stereo", "Mid", "Side", "Left", "Right" };
    const auto band = [] (FilterShape shape, double freq, double gain, double q, int slope, int place)
    {
        return makeBand (shape, freq, gain, q, slope, static_cast<StereoPlacement> (place));
    };

    struct Case
    {
        BandSettings settings;
        juce::StringArray lines;
    };
    // Lines run: frequency with note and cents, gain for gain shapes, then slope and Q, then the
    // place unless it is Stereo. 440 Hz is A4 with no cents shown, and the 6 dB/oct low cut shows
    // no Q.
    const Case cases[] = {
        { band (bell, 1000.0, 3.0, 1.41, 12, 0), { "1.00 kHz   B5 +21c", "+3.00 dB", "Q 1.41" } },
        { band (lowCut, 440.0, 0.0, 0.707, 6, 0), { "440 Hz   A4", "6 dB/oct" } },
        { band (highCut, 12345.0, 0.0, 0.707, 24, 4), { "12.3 kHz   G9 -28c", "24 dB/oct   Q 0.71", "Right" } },
        { band (notch, 56.78, 0.0, 8.0, 12, 2), { "56.8 Hz   A#1 -45c", "Q 8.00", "Side" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hoverInfoLines (c.settings, places).joinIntoString ("|"), c.lines.joinIntoString ("|"));
}
} // namespace
} // namespace velqor
