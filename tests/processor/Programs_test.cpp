// The host's program list and applying presets through the parameters.

#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace velqor
{
namespace
{
// The band settings a snapshot should read back after passing through the float parameters,
// whose skewed ranges keep about six significant digits.
void expectBandsEqual (const BandSnapshot& actual, const BandSnapshot& expected)
{
    // The tolerance is relative with a floor of one: |a − e| may reach 1e-5 · max(1, |e|), so an
    // expected 1000 Hz allows 0.01 Hz of drift, while an expected Q of 0.5 still allows 1e-5.
    const auto near = [] (double a, double e) { return std::abs (a - e) <= 1.0e-5 * std::max (1.0, std::abs (e)); };
    // Walks the bands of actual and indexes expected the same way, so both snapshots must hold at
    // least actual.size() bands.
    for (size_t b = 0; b < actual.size(); ++b)
    {
        // SCOPED_TRACE tags every failure inside this iteration with the band number, so one
        // mismatch names its band.
        SCOPED_TRACE ("band " + std::to_string (b));
        EXPECT_PRED2 (near, actual[b].freq, expected[b].freq);
        EXPECT_PRED2 (near, actual[b].gain, expected[b].gain);
        EXPECT_PRED2 (near, actual[b].q, expected[b].q);
        // The switches, shape, slope and placement are whole values, so they must come back
        // exactly and are not given the tolerance.
        EXPECT_EQ (actual[b].on, expected[b].on);
        EXPECT_EQ (actual[b].used, expected[b].used);
        EXPECT_EQ (actual[b].type, expected[b].type);
        EXPECT_EQ (actual[b].slopeDbPerOct, expected[b].slopeDbPerOct);
        EXPECT_EQ (actual[b].place, expected[b].place);
    }
}

// Every band used, switched off, a steep Band Pass on the right channel: all of it must be rewritten.
void scrambleBands (EQProcessor& processor)
{
    // Every band is pushed to values no preset or flat setting is expected to share, so a field
    // that a program change leaves alone shows up as a mismatch.
    for (int b = 0; b < kNumBands; ++b)
    {
        processor.setBandParameter (b, BandParam::freq, 12345.0f);
        processor.setBandParameter (b, BandParam::gain, 11.0f);
        processor.setBandParameter (b, BandParam::q, 9.0f);
        processor.setBandParameter (b, BandParam::on, 0.0f);
        processor.setBandParameter (b, BandParam::used, 1.0f);
        processor.setBandParameter (b, BandParam::type, 6.0f);
        processor.setBandParameter (b, BandParam::slope, 5.0f);
        processor.setBandParameter (b, BandParam::place, 4.0f);
    }
    // setValueNotifyingHost takes a normalised value, so 1.0 puts the output at the top of its
    // range rather than at 1 dB.
    processor.parameterState().getParameter ("output")->setValueNotifyingHost (1.0f);
}
} // namespace

// The list holds 37 programs: program 0 is Flat and programs 1 to 36 are the factory presets in
// order.
TEST (Programs, ListFlatAndTheThirtySixPresets)
{
    EQProcessor processor;
    // A new instance reports Flat as its current program.
    EXPECT_EQ (processor.getNumPrograms(), 37);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Out-of-range numbers are clamped: 40 names the last preset, like 36, and −1 names Flat, like
    // 0.
    const std::pair<int, const char*> names[] { { 0, "Flat" },         { 1, "Kick Weight" }, { 31, "Telephone" },
                                                { 36, "Dub Shadow" },  { 40, "Dub Shadow" }, { -1, "Flat" } };
    for (const auto& [program, name] : names)
        EXPECT_EQ (processor.getProgramName (program), juce::String (name)) << "program " << program;
}

TEST (Programs, SelectingAProgramAppliesItAndReportsItAsCurrent)
{
    // program is what the host asks for, reported is what getCurrentProgram must return, and
    // presetIndex is the factory index, which is the reported program minus one, or −1 for Flat.
    struct Case { int program, reported, presetIndex; };
    // Traced: 31 reports 31 and preset 30; 37 is clamped to 36 and preset 35; −5 is clamped to 0,
    // which is Flat with index −1.
    const Case cases[] { { 31, 31, 30 }, { 37, 36, 35 }, { 1, 1, 0 }, { 0, 0, -1 }, { -5, 0, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("program " + std::to_string (c.program));
        EQProcessor processor;
        // The bands are scrambled first, so a program that rewrites only some fields leaves
        // scrambled values behind and fails the comparison.
        scrambleBands (processor);
        processor.setCurrentProgram (c.program);
        EXPECT_EQ (processor.getCurrentProgram(), c.reported);
        EXPECT_EQ (processor.getCurrentPresetIndex(), c.presetIndex);

        const bool flat = c.presetIndex < 0;
        // std::max keeps the index valid when the case is Flat; the preset read then goes unused
        // because flat picks makeFlatBands.
        const auto& preset = getFactoryPresets()[static_cast<size_t> (std::max (c.presetIndex, 0))];
        expectBandsEqual (processor.getBandSettings(), flat ? makeFlatBands() : preset.bands);
        // Flat brings the output back to 0 dB, so this also checks that the output scrambled to
        // its maximum is rewritten.
        EXPECT_FLOAT_EQ (parameterValue (processor, "output"), flat ? 0.0f : static_cast<float> (preset.outputDb));
    }
}

TEST (Programs, TelephoneReadsBackAsPublished)
{
    EQProcessor processor;
    // Program 31 is factory preset 30, so these values are read back through the same path the
    // host uses.
    processor.setCurrentProgram (31);
    const auto bands = processor.getBandSettings();

    struct Expected { FilterShape shape; float freq, gain, q; };
    // One row per band in use, in band order: shape, frequency, gain and Q as the preset lists
    // them.
    const Expected expected[] { { FilterShape::LowCut, 450, 0, 0.707f },   { FilterShape::LowShelf, 100, -3, 0.707f },
                                { FilterShape::Bell, 1000, 3, 1 },         { FilterShape::Bell, 2500, 2, 1 },
                                { FilterShape::HighShelf, 10000, -6, 0.707f }, { FilterShape::HighCut, 3500, 0, 0.707f } };
    for (size_t b = 0; b < bands.size(); ++b)
    {
        SCOPED_TRACE ("band " + std::to_string (b));
        // Only the first six bands are in use; the loop skips the shape checks for every band
        // after them.
        EXPECT_EQ (bands[b].used, b < 6);
        if (b >= 6)
            continue;
        EXPECT_TRUE (bands[b].on);
        EXPECT_EQ (bands[b].type, expected[b].shape);
        EXPECT_FLOAT_EQ (static_cast<float> (bands[b].freq), expected[b].freq);
        EXPECT_FLOAT_EQ (static_cast<float> (bands[b].gain), expected[b].gain);
        EXPECT_FLOAT_EQ (static_cast<float> (bands[b].q), expected[b].q);
    }
    // Telephone also lowers the output by 3 dB.
    EXPECT_FLOAT_EQ (parameterValue (processor, "output"), -3.0f);
}

TEST (Programs, ZeroGainBandsOfAPresetStayOutOfUse)
{
    EQProcessor processor;
    // applyPreset takes a factory index, not a program number, so index 1 is program 2.
    processor.applyPreset (1); // "Kick Definition": its high shelf has no gain
    const auto bands = processor.getBandSettings();
    for (size_t b : { 0u, 1u, 2u, 3u, 5u })
        EXPECT_TRUE (bands[b].used) << "band " << b;
    // A band with no gain keeps its shape but is left out of use, so it adds nothing to the sound.
    EXPECT_FALSE (bands[4].used);
    EXPECT_EQ (bands[4].type, FilterShape::HighShelf);
}

TEST (Programs, CurrentProgramSurvivesLaterEdits)
{
    EQProcessor processor;
    processor.setCurrentProgram (15);
    processor.setBandParameter (2, BandParam::gain, 6.0f);
    // Neither a band edit nor an output change is treated as leaving the program.
    processor.parameterState().getParameter ("output")->setValueNotifyingHost (0.2f);
    EXPECT_EQ (processor.getCurrentProgram(), 15);
}

TEST (Programs, ApplyingAnySettingEndsTheSolo)
{
    // Flat, a preset in the middle and the last preset each clear the solo.
    for (const int program : { 0, 5, 36 })
    {
        EQProcessor processor;
        processor.setSoloBand (3);
        processor.setCurrentProgram (program);
        EXPECT_EQ (processor.getSoloBand(), -1) << "program " << program;
    }

    EQProcessor processor;
    processor.setSoloBand (7);
    // An index of −1 applies the flat setting through applyPreset, and it clears the solo as well.
    processor.applyPreset (-1);
    EXPECT_EQ (processor.getSoloBand(), -1);
}

// Hosts record a preset as one complete gesture per parameter write: band by band, each band's
// values in parameter order with "In use" last, then the output.
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    // Each entry pairs a kind, '(' for gesture begin, '=' for value and ')' for gesture end, with
    // the host parameter index, in the order they arrive.
    std::vector<std::pair<char, int>> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.emplace_back ('=', index); }
    // General change notifications are ignored, so only parameter traffic takes part in the
    // comparison.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.emplace_back ('(', index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.emplace_back (')', index); }
};

TEST (Programs, APresetIsWrittenAsOneGesturePerParameterEachBandTurnedOnLast)
{
    EQProcessor processor;
    GestureRecorder recorder;
    processor.addListener (&recorder);
    // The listener is attached only while the preset is applied, so construction traffic is not
    // recorded.
    processor.applyPreset (4);
    processor.removeListener (&recorder);

    std::vector<std::pair<char, int>> expected;
    // Each parameter is expected as one begin, one value and one end, with nothing written in
    // between.
    const auto add = [&expected] (int index)
    {
        for (const char kind : { '(', '=', ')' })
            expected.emplace_back (kind, index);
    };
    // The band list ends with used, so a band only becomes part of the sound after all of its
    // other values have been written.
    for (int b = 0; b < kNumBands; ++b)
        for (const auto p : { BandParam::freq, BandParam::gain, BandParam::q, BandParam::on, BandParam::type, BandParam::slope,
                              BandParam::place, BandParam::dynamic, BandParam::threshold, BandParam::range, BandParam::attack,
                              BandParam::release, BandParam::detector, BandParam::used })
            add (hostParameterIndex (b, p));
    const int outputIndex = processor.parameterState().getParameter ("output")->getParameterIndex();
    // Pins the host index of output, so a layout change that moves it fails here with a clear
    // message rather than as a long sequence mismatch.
    ASSERT_EQ (outputIndex, 96);
    add (outputIndex);
    // Comparing the whole vector checks the count as well as the order, so an extra or a repeated
    // write fails too.
    EXPECT_EQ (recorder.events, expected);
}

// The audio thread may run a block between any two parameter writes of a program change, a
// state load or an A/B switch. This listener plays that thread: after every write it reads the bands as a block
// would, checks that no band in use has a shape, slope or placement that is neither its old nor
// its new one, and processes a block.
class BlockAfterEveryWrite : public juce::AudioProcessorListener
{
public:
    // The constructor registers the listener, and the destructor removes it, so the checks last
    // only as long as the object's scope.
    BlockAfterEveryWrite (EQProcessor& p, const BandSnapshot& before, const BandSnapshot& after)
        : processor (p), oldBands (before), newBands (after)
    {
        processor.addListener (this);
    }
    ~BlockAfterEveryWrite() override { processor.removeListener (this); }

    // The processor calls this synchronously inside every parameter write, so each intermediate
    // state between two writes gets inspected.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        const auto bands = processor.getBandSettings();
        for (size_t b = 0; b < bands.size(); ++b)
        {
            // Matches when the other snapshot has this band in use with the same shape, slope and
            // placement as the live band.
            const auto sameStructure = [&] (const BandSettings& other)
            {
                return other.used && other.type == bands[b].type && other.slopeDbPerOct == bands[b].slopeDbPerOct
                    && other.place == bands[b].place;
            };
            // Counts a band in use whose structure matches neither the old snapshot nor the new
            // one, for example a new shape still paired with the old slope.
            if (bands[b].used && ! sameStructure (oldBands[b]) && ! sameStructure (newBands[b]))
                ++halfWrittenBlocks;
        }

        // The block is a unit impulse on channel 0, copied to channel 1, and is 64 samples long to
        // match the block size passed to prepareToPlay.
        juce::AudioBuffer<float> block (2, 64);
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, i == 0 ? 1.0f : 0.0f);
        block.copyFrom (1, 0, block, 0, 0, block.getNumSamples());
        processor.processBlock (block, midi);
        // Once any output sample is NaN or infinite, finite stays false for the rest of the test.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                finite = finite && std::isfinite (block.getSample (ch, i));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int halfWrittenBlocks = 0;
    bool finite = true;

private:
    EQProcessor& processor;
    BandSnapshot oldBands, newBands;
    juce::MidiBuffer midi;
};

TEST (Programs, NoBlockHearsABandHalfWritten)
{
    // Every program after every other in turn, by program change, by state load and by A/B switch.
    std::vector<BandSnapshot> programBands;
    std::vector<juce::MemoryBlock> programStates;
    // Reference snapshots and saved blocks are taken from a fresh instance for each of the 37
    // programs.
    for (int program = 0; program < 37; ++program)
    {
        EQProcessor source;
        source.setCurrentProgram (program);
        programBands.push_back (source.getBandSettings());
        programStates.push_back (saveState (source));
    }

    enum class Change { program, state, comparison };
    for (const auto change : { Change::program, Change::state, Change::comparison })
    {
        EQProcessor processor;
        // The processor is prepared before any block is run, so processBlock inside the listener
        // works on a prepared processor.
        processor.prepareToPlay (48000.0, 64);
        // There are 73 steps per kind of change.
        for (int step = 1; step < 2 * 37; ++step)
        {
            // Traced: step 1 goes from 0 to 5, and step 8 goes from 7 to 40 mod 37 = 3, so the
            // walk moves both up and down the list.
            const int from = (step - 1) % 37, to = (step * 5) % 37; // a walk through every pair kind
            SCOPED_TRACE (testing::Message() << static_cast<int> (change) << ": program " << from << " to " << to);
            if (change == Change::comparison)
            {
                // For the A/B case, to is loaded first and copied into the other slot, so
                // switchSetting later brings to back as the live setting.
                processor.setCurrentProgram (to);
                processor.copyLiveToOther();
            }
            // from is set before the listener exists, so the setup writes are neither checked nor
            // processed.
            processor.setCurrentProgram (from);
            BlockAfterEveryWrite audioThread (processor, programBands[static_cast<size_t> (from)], programBands[static_cast<size_t> (to)]);
            if (change == Change::state)
                loadState (processor, programStates[static_cast<size_t> (to)]);
            else if (change == Change::comparison)
                processor.switchSetting();
            else
                processor.setCurrentProgram (to);
            EXPECT_EQ (audioThread.halfWrittenBlocks, 0);
            EXPECT_TRUE (audioThread.finite);
        }
    }
}
} // namespace velqor
