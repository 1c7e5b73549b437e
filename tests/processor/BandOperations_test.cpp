/*
 * Exercises EQProcessor's twelve-slot band table through its public calls: the flat defaults,
 * adding into the lowest free slot, removing, writing plain values, and reading raw choice values
 * that a host may leave anywhere. HostRecorder, attached as a listener around a single call,
 * captures the begin, set and end sequence a host would see, so the tests can check both order and
 * count. Further tests check which bus layouts are accepted, what the processor reports about
 * itself, and a tail length that follows band changes the moment it is asked. Each test builds its
 * own processor, so no state carries over between them.
 */
#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// Converts the plain value through the parameter's own range before setting it. The id must name
// an existing parameter, because the pointer is used unchecked.
void setRaw (EQProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Records every gesture and value change the host would see.
struct HostRecorder : juce::AudioProcessorListener
{
    // Only the index is recorded and the value is ignored, so the tests compare the order of
    // events, not their values.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + juce::String (index)); }
    // Non-parameter changes are ignored so they do not add to the event count.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }
    juce::StringArray events;
};
} // namespace

TEST (BandOperations, FreshProcessorHasTheFlatTable)
{
    EQProcessor processor;
    // Each frequency is about 1.704 times the one before, and the 0.006 tolerance covers rounding
    // to two decimals.
    const double expectedHz[] { 39.16, 66.74, 113.74, 193.83, 330.31, 562.91, 959.30, 1634.80, 2785.98, 4747.78, 8091.03, 13788.47 };
    const auto bands = processor.getBandSettings();
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EXPECT_NEAR (bands[i].freq, expectedHz[i], 0.006);
        EXPECT_EQ (bands[i].gain, 0.0);
        EXPECT_NEAR (bands[i].q, 0.707, 1e-6);
        EXPECT_TRUE (bands[i].on);
        // A fresh band is on but not used; on alone does not put a band in the table.
        EXPECT_FALSE (bands[i].used);
        EXPECT_EQ (bands[i].type, FilterShape::Bell);
        EXPECT_EQ (bands[i].slopeDbPerOct, 12);
        EXPECT_EQ (bands[i].place, StereoPlacement::Stereo);
    }
}

TEST (BandOperations, AddBandWritesTheBandWithUsedLast)
{
    EQProcessor processor;
    HostRecorder recorder;
    processor.addListener (&recorder);
    // On a fresh table, the first free slot is index 0.
    ASSERT_EQ (processor.addBand (FilterShape::LowShelf, 250.0, -4.5, 1.3), 0);
    processor.removeListener (&recorder);

    // Fourteen complete gestures: freq, gain, q, on, type, slope, place, the dynamic six (after
    // "output" and "bypass"), and used last (host indices of band 0).
    const int order[] { 0, 1, 2, 3, 5, 6, 7, 98, 99, 100, 101, 102, 103, 4 };
    // There are fourteen parameters with three events each. Used, host index 4, comes last
    // although its index falls between on (3) and type (5).
    ASSERT_EQ (recorder.events.size(), 42);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ (recorder.events[i * 3], "begin " + juce::String (order[i]));
        EXPECT_EQ (recorder.events[i * 3 + 1], "set " + juce::String (order[i]));
        EXPECT_EQ (recorder.events[i * 3 + 2], "end " + juce::String (order[i]));
    }

    const auto band = processor.getBandSettings()[0];
    EXPECT_TRUE (band.used);
    EXPECT_TRUE (band.on);
    EXPECT_EQ (band.type, FilterShape::LowShelf);
    EXPECT_NEAR (band.freq, 250.0, 0.01);
    EXPECT_NEAR (band.gain, -4.5, 1e-6);
    EXPECT_NEAR (band.q, 1.3, 1e-4);
    EXPECT_EQ (band.slopeDbPerOct, 12);
    EXPECT_EQ (band.place, StereoPlacement::Stereo);
}

TEST (BandOperations, GainAndSlopeFollowTheShape)
{
    // Cut, Notch and BandPass shapes store a gain of 0 whatever gain is requested. The two cut
    // shapes start at 24 dB/oct and every other shape at 12.
    struct Case { FilterShape shape; double expectedGain; int expectedSlope; };
    const Case cases[] {
        { FilterShape::Bell, 6.0, 12 },      { FilterShape::LowShelf, 6.0, 12 }, { FilterShape::HighShelf, 6.0, 12 },
        { FilterShape::LowCut, 0.0, 24 },    { FilterShape::HighCut, 0.0, 24 },  { FilterShape::Notch, 0.0, 12 },
        { FilterShape::BandPass, 0.0, 12 },  { FilterShape::TiltShelf, 6.0, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.shape));
        EQProcessor processor;
        ASSERT_EQ (processor.addBand (c.shape, 1000.0, 6.0, 0.707), 0);
        const auto band = processor.getBandSettings()[0];
        EXPECT_NEAR (band.gain, c.expectedGain, 1e-6);
        EXPECT_EQ (band.slopeDbPerOct, c.expectedSlope);
    }
}

TEST (BandOperations, FullTableRefusesAndFreedSlotIsReusedFirst)
{
    EQProcessor processor;
    // Slots are filled in index order, 0 to 11.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (processor.addBand (FilterShape::Bell, 100.0 * (i + 1), 1.0, 1.0), i);

    HostRecorder recorder;
    processor.addListener (&recorder);
    // A full table returns -1 and sends the host no gesture at all.
    EXPECT_EQ (processor.addBand (FilterShape::Bell, 500.0, 3.0, 1.0), -1);
    processor.removeListener (&recorder);
    EXPECT_TRUE (recorder.events.isEmpty());

    processor.removeBand (0);
    processor.removeBand (5);
    // The lowest free slot is taken first: 0, then 5, then nothing is left.
    EXPECT_EQ (processor.addBand (FilterShape::Bell, 500.0, 3.0, 1.0), 0);
    EXPECT_EQ (processor.addBand (FilterShape::Bell, 600.0, 3.0, 1.0), 5);
    EXPECT_EQ (processor.addBand (FilterShape::Bell, 700.0, 3.0, 1.0), -1);
}

TEST (BandOperations, RemoveBandKeepsSettingsAndEndsItsSolo)
{
    EQProcessor processor;
    processor.addBand (FilterShape::Bell, 1000.0, 6.0, 2.0);
    processor.addBand (FilterShape::Bell, 2000.0, 6.0, 2.0);

    // The solo ends only when the soloed band itself is removed; afterwards getSoloBand reports
    // -1.
    processor.setSoloBand (1);
    processor.removeBand (0);
    EXPECT_EQ (processor.getSoloBand(), 1) << "removing another band leaves the solo alone";
    processor.removeBand (1);
    EXPECT_EQ (processor.getSoloBand(), -1);

    // Removal clears only used, so the band's frequency and gain stay in place.
    const auto band = processor.getBandSettings()[1];
    EXPECT_FALSE (band.used);
    EXPECT_NEAR (band.freq, 2000.0, 0.01);
    EXPECT_NEAR (band.gain, 6.0, 1e-6);

    const auto before = processor.getBandSettings();
    // Indices outside 0 to 11 are ignored, and no used flag changes.
    processor.removeBand (12);
    processor.removeBand (-1);
    const auto after = processor.getBandSettings();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (before[i].used, after[i].used);
}

TEST (BandOperations, SetBandParameterUsesPlainUnitsAndIgnoresBandsOutsideTheTable)
{
    EQProcessor processor;
    // Values are plain units and choice indices, not normalised values. Type 4 reads back as
    // HighCut, slope index 5 as 48 dB/oct, and place 2 as Side.
    processor.setBandParameter (3, BandParam::freq, 440.0f);
    processor.setBandParameter (3, BandParam::type, 4.0f);
    processor.setBandParameter (3, BandParam::slope, 5.0f);
    processor.setBandParameter (3, BandParam::place, 2.0f);
    processor.setBandParameter (12, BandParam::freq, 100.0f);
    processor.setBandParameter (-1, BandParam::freq, 100.0f);

    const auto band = processor.getBandSettings()[3];
    EXPECT_NEAR (band.freq, 440.0, 0.01);
    EXPECT_EQ (band.type, FilterShape::HighCut);
    EXPECT_EQ (band.slopeDbPerOct, 48);
    EXPECT_EQ (band.place, StereoPlacement::Side);
}

TEST (BandOperations, RawChoiceValuesAreTruncatedAndClamped)
{
    // The raw values are what the audio thread reads; a host may leave them anywhere in range.
    struct Case { float raw; int type; int slope; int place; };
    // Fractions truncate: 2.7 gives type 2, 18 dB/oct and place 2. Values past the top clamp to
    // type 7, 48 dB/oct and place 4, and negative values give 0 and 6 dB/oct.
    const Case cases[] { { 2.7f, 2, 18, 2 }, { 7.0f, 7, 48, 4 }, { 9.5f, 7, 48, 4 }, { -0.5f, 0, 6, 0 }, { -3.0f, 0, 6, 0 } };

    EQProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        for (const auto parameter : { BandParam::type, BandParam::slope, BandParam::place })
            processor.parameterState().getRawParameterValue (bandParameterId (0, parameter))->store (c.raw);
        const auto band = processor.getBandSettings()[0];
        EXPECT_EQ (static_cast<int> (band.type), c.type);
        EXPECT_EQ (band.slopeDbPerOct, c.slope);
        EXPECT_EQ (static_cast<int> (band.place), c.place);
    }

    setRaw (processor, "b0on", 0.0f);
    EXPECT_FALSE (processor.getBandSettings()[0].on);
}

// Mono or stereo, the same in as out; the side-chain is a second input that hosts may leave out, or
// connect as mono or stereo whatever the main buses are.
TEST (BusesLayout, MonoAndStereoInEqualOutAndAnOptionalSideChain)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in; Set out; Set side; bool accepted; };
    const Case cases[] {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { Set::quadraphonic(), Set::quadraphonic(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::create5point1(), Set::stereo(), false },
    };

    EQProcessor processor;
    // Input bus 1 is the side-chain, and it stays disabled until a host turns it on.
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Side-chain");
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabledByDefault());
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription() + ", side-chain " + c.side.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // The side-chain goes in as the second input bus, matching the processor's bus order.
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (Identity, ProcessorAnswersAsAnEffect)
{
    EQProcessor processor;
    EXPECT_EQ (processor.getName(), "Velqor");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.5) << "no band in use rings";
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBypassParameter(), processor.parameterState().getParameter ("bypass"));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2) << "the side-chain is off until a host connects it";
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

// Hosts stop calling a track's plug-in once its tail has passed, and read the tail when they ask
// rather than being told: it follows the bands at once, whoever changed them, and never reports
// less than half a second.
TEST (BandOperations, TheTailFollowsTheBandsWhenTheHostAsks)
{
    EQProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Half a second is the floor the tail never drops below.
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.5) << "no band rings";

    // A Q of 40 makes this a very narrow Bell.
    processor.addBand (FilterShape::Bell, 20.0, 6.0, 40.0);
    EXPECT_GT (processor.getTailLengthSeconds(), 3.5) << "a narrow Bell at 20 Hz rings for seconds";

    // The program replaces the bands, and the tail drops back with no processing call in between.
    processor.setCurrentProgram (31);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.5) << "a program of short-ringing bands";

    juce::MemoryBlock ringing;
    // The ringing band goes into the first free slot before the state is saved, so the reloaded
    // state must bring the longer tail back.
    processor.addBand (FilterShape::Bell, 20.0, -6.0, 40.0);
    processor.getStateInformation (ringing);
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.5);
    processor.setStateInformation (ringing.getData(), static_cast<int> (ringing.getSize()));
    EXPECT_GT (processor.getTailLengthSeconds(), 0.5) << "a loaded state's ringing band";
}
} // namespace velqor
