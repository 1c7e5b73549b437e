// Dynamic bands: what a sound engineer checks on a tone burst, what the detector listens to, and
// that the engine's dynamic path sounds like the plain per-sample model.

#include "processor/EQEngine.h"
#include "processor/EQProcessor.h"
#include "processor/support/ReferenceDynamics.h"
#include "processor/support/ReferenceEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace velqor
{
namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.141592653589793;

BandSettings dynamicBell (double freq, double thresholdDb, double rangeDb, double attackMs, double releaseMs,
                          DynamicSource source = DynamicSource::OwnRange)
{
    auto band = makeBand (FilterShape::Bell, freq, 0.0, 2.0);
    band.dynamic = { true, thresholdDb, rangeDb, attackMs, releaseMs, source };
    return band;
}

BandSnapshot withBand (const BandSettings& band)
{
    auto bands = makeFlatBands();
    bands[0] = band;
    return bands;
}

// Runs an engine over a signal in blocks; `side` (optional) gives the side-chain's samples.
struct Run
{
    std::vector<float> left, right;
    std::vector<float> offsets; // the band 0 gain offset at the end of each block
};

using Source = std::function<float (int channel, int index)>;

Run runEngine (EQEngine& engine, const BandSnapshot& bands, int numSamples, int numChannels, const Source& main,
               const Source& side = nullptr, int block = 64)
{
    engine.prepare (kRate, bands, 0.0, false);
    Run run;
    run.left.resize (static_cast<size_t> (numSamples));
    run.right.resize (static_cast<size_t> (numSamples));
    juce::AudioBuffer<float> buffer (numChannels, block), sideBuffer (2, block);
    for (int start = 0; start < numSamples; start += block)
    {
        const int count = std::min (block, numSamples - start);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
                buffer.setSample (ch, i, main (ch, start + i));
        for (int ch = 0; ch < 2 && side; ++ch)
            for (int i = 0; i < count; ++i)
                sideBuffer.setSample (ch, i, side (ch, start + i));

        engine.setTargets (bands, 0.0, false, -1);
        engine.process (buffer.getArrayOfWritePointers(), numChannels, count, side ? sideBuffer.getArrayOfReadPointers() : nullptr, side ? 2 : 0);
        for (int i = 0; i < count; ++i)
        {
            run.left[static_cast<size_t> (start + i)] = buffer.getSample (0, i);
            run.right[static_cast<size_t> (start + i)] = buffer.getSample (numChannels - 1, i);
        }
        run.offsets.push_back (engine.dynamicReading (0).gainOffsetDb);
    }
    return run;
}

Source sine (double freq, std::function<double (int)> amplitude)
{
    return [=] (int, int index) { return static_cast<float> (amplitude (index) * std::sin (2.0 * kPi * freq * index / kRate)); };
}

double dbOf (double ratio) { return 20.0 * std::log10 (ratio); }

// The peak of a stretch of samples.
double peakOf (const std::vector<float>& samples, int from, int to)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, static_cast<double> (std::abs (samples[static_cast<size_t> (i)])));
    return peak;
}

// The band's gain over time from a burst at its centre: the output's peak against the input's in
// each 1 ms stretch (one period of the 1 kHz tone), in dB.
std::vector<double> gainTrace (const Run& run, const std::function<double (int)>& amplitude, int numSamples)
{
    std::vector<double> trace;
    for (int start = 0; start + 48 <= numSamples; start += 48)
        trace.push_back (dbOf (peakOf (run.left, start, start + 48) / amplitude (start + 24)));
    return trace;
}

// Steps between the trace passing 10 % and 90 % of the way from `from` to `to`, starting at index `begin`.
double tenToNinetyMs (const std::vector<double>& trace, size_t begin, double from, double to)
{
    const auto crossing = [&] (double fraction)
    {
        const double level = from + (to - from) * fraction;
        for (size_t i = begin; i < trace.size(); ++i)
            if ((to < from) ? trace[i] <= level : trace[i] >= level)
                return static_cast<double> (i - begin);
        return -1.0;
    };
    return crossing (0.9) - crossing (0.1);
}
} // namespace

// A 1 kHz burst, quiet (-50 dBFS) then loud (-6 dBFS) then quiet, through a dynamic Bell at 1 kHz with
// threshold -30 dB and range -12 dB: the loud part is cut by 12 dB (it lies past the knee), the
// quiet parts not at all, and the cut comes and goes at the pace of the attack and release.
TEST (DynamicBands, ABurstIsCutByTheRangeAndTheQuietPartsAreUntouched)
{
    struct Case
    {
        double attackMs, releaseMs;
    };
    const Case cases[] { { 2.0, 40.0 }, { 10.0, 150.0 }, { 40.0, 400.0 } };

    std::vector<double> attackTimes, releaseTimes;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "attack " << c.attackMs << " ms, release " << c.releaseMs << " ms");
        const int quiet = 24000, loud = 24000, total = quiet + loud + 48000;
        const auto amplitude = [=] (int i) { return i >= quiet && i < quiet + loud ? 0.5 : 0.00316; };
        EQEngine engine;
        const auto run = runEngine (engine, withBand (dynamicBell (1000.0, -30.0, -12.0, c.attackMs, c.releaseMs)), total, 2, sine (1000.0, amplitude), nullptr, 16);
        const auto trace = gainTrace (run, amplitude, total);

        const auto atMs = [&trace] (int ms) { return trace[static_cast<size_t> (ms)]; };
        EXPECT_NEAR (atMs (400), 0.0, 0.05) << "the quiet lead-in";
        EXPECT_NEAR (atMs (990), -12.0, 0.1) << "the loud part";
        EXPECT_NEAR (atMs (1990), 0.0, 0.05) << "the quiet end";

        // The band's gain itself, as the engine reports it every 16 samples (1/3 ms).
        const std::vector<double> gain (run.offsets.begin(), run.offsets.end());
        const double msPerBlock = 16.0 / 48.0;
        attackTimes.push_back (tenToNinetyMs (gain, static_cast<size_t> (quiet / 16), 0.0, -12.0) * msPerBlock);
        releaseTimes.push_back (tenToNinetyMs (gain, static_cast<size_t> ((quiet + loud) / 16), -12.0, 0.0) * msPerBlock);
        EXPECT_GT (attackTimes.back(), 0.0);
        EXPECT_GT (releaseTimes.back(), 0.0);
    }

    // Ten times the attack or release gives about ten times the 10-90 % time of the gain.
    for (size_t i = 1; i < attackTimes.size(); ++i)
    {
        const double attackRatio = cases[i].attackMs / cases[i - 1].attackMs, releaseRatio = cases[i].releaseMs / cases[i - 1].releaseMs;
        EXPECT_NEAR (attackTimes[i] / attackTimes[i - 1], attackRatio, 0.35 * attackRatio) << attackTimes[i] << " ms after " << attackTimes[i - 1];
        EXPECT_NEAR (releaseTimes[i] / releaseTimes[i - 1], releaseRatio, 0.35 * releaseRatio) << releaseTimes[i] << " ms after " << releaseTimes[i - 1];
    }
    std::cout << "10-90 % times (attack, release) in ms:";
    for (size_t i = 0; i < attackTimes.size(); ++i)
        std::cout << " (" << attackTimes[i] << ", " << releaseTimes[i] << ")";
    std::cout << "\n";
}

// At the fastest attack and release the band's gain swings 12 dB within a millisecond; the output
// still bends no more than a sine of its level does (a step in the gain would show as a spike in
// the second difference, a zipper as a row of them).
TEST (DynamicBands, TheFastestAttackAndReleaseNeitherClickNorZip)
{
    // The burst rises and falls over 2 ms itself, so that the input does not click.
    const int quiet = 4800, loud = 4800, total = 3 * quiet, ramp = 96;
    const auto amplitude = [=] (int i)
    {
        const double in = std::clamp ((i - quiet) / static_cast<double> (ramp), 0.0, 1.0);
        const double out = std::clamp ((quiet + loud - i) / static_cast<double> (ramp), 0.0, 1.0);
        const double shape = 0.5 - 0.5 * std::cos (kPi * std::min (in, out));
        return 0.01 + 0.49 * shape;
    };
    EQEngine engine;
    const auto run = runEngine (engine, withBand (dynamicBell (1000.0, -30.0, -12.0, kMinAttackMs, kMinReleaseMs)), total, 2, sine (1000.0, amplitude));

    const double omega = 2.0 * kPi * 1000.0 / kRate;
    double bend = 0.0;
    for (int i = quiet - 480; i < quiet + 2 * 480; ++i) // the attack, and the release below
        bend = std::max (bend, std::abs (run.left[static_cast<size_t> (i + 1)] - 2.0 * run.left[static_cast<size_t> (i)] + run.left[static_cast<size_t> (i - 1)]));
    for (int i = quiet + loud - 480; i < quiet + loud + 2 * 480; ++i)
        bend = std::max (bend, std::abs (run.left[static_cast<size_t> (i + 1)] - 2.0 * run.left[static_cast<size_t> (i)] + run.left[static_cast<size_t> (i - 1)]));
    // The input itself bends by up to 0.5 omega^2 at its loudest.
    EXPECT_LT (bend, 0.5 * omega * omega * 1.1) << "omega^2 = " << omega * omega;
    std::cout << "largest bend " << bend << " against " << 0.5 * omega * omega << " for the loud input\n";
}

// What the detector hears: its own range, the whole input, or the side-chain (its own range when
// no side-chain is connected).
TEST (DynamicBands, TheDetectorListensToWhatItIsSetTo)
{
    const auto loud8k = sine (8000.0, [] (int) { return 0.5; });
    const auto loud1k = sine (1000.0, [] (int) { return 0.5; });
    const Source silence = [] (int, int) { return 0.0f; };
    struct Case
    {
        const char* name;
        DynamicSource source;
        Source main, side;
        double expectedDb;
    };
    const Case cases[] {
        { "own range, loud outside the band", DynamicSource::OwnRange, loud8k, nullptr, 0.0 },
        { "own range, loud inside the band", DynamicSource::OwnRange, loud1k, nullptr, -12.0 },
        { "whole input, loud outside the band", DynamicSource::WholeInput, loud8k, nullptr, -12.0 },
        { "side-chain, silent main, loud side-chain", DynamicSource::SideChain, silence, loud1k, -12.0 },
        { "side-chain, loud main, silent side-chain", DynamicSource::SideChain, loud1k, silence, 0.0 },
        { "side-chain not connected, loud inside the band", DynamicSource::SideChain, loud1k, nullptr, -12.0 },
        { "side-chain not connected, loud outside the band", DynamicSource::SideChain, loud8k, nullptr, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EQEngine engine;
        const auto run = runEngine (engine, withBand (dynamicBell (1000.0, -30.0, -12.0, 5.0, 50.0, c.source)), 24000, 2, c.main, c.side);
        EXPECT_NEAR (run.offsets.back(), c.expectedDb, 0.05);
    }
}

// A band with Dynamic off, or dynamic on a shape without a gain, sounds exactly as a plain band.
TEST (DynamicBands, WithoutAMovingGainTheOutputIsBitIdentical)
{
    auto plain = makeFlatBands();
    plain[0] = makeBand (FilterShape::Bell, 1000.0, 6.0, 2.0);
    plain[1] = makeBand (FilterShape::LowCut, 80.0, 0.0, 0.707, 24);
    plain[2] = makeBand (FilterShape::HighShelf, 6000.0, -3.0, 0.9, 12, StereoPlacement::Side);

    auto settingsKept = plain;
    settingsKept[0].dynamic = { false, -60.0, 12.0, 1.0, 20.0, DynamicSource::WholeInput };
    settingsKept[1].dynamic = { true, -60.0, 12.0, 1.0, 20.0, DynamicSource::WholeInput }; // a cut has no gain to move
    settingsKept[2].dynamic = { false, -80.0, -24.0, 0.5, 5.0, DynamicSource::SideChain };

    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> input (2 * 48000);
    for (auto& x : input)
        x = noise (random);
    const Source main = [&input] (int channel, int index) { return input[static_cast<size_t> (2 * index + channel)]; };

    EQEngine a, b;
    const auto expected = runEngine (a, plain, 48000, 2, main, nullptr, 300);
    const auto actual = runEngine (b, settingsKept, 48000, 2, main, main, 300);
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);
}

// The engine's dynamic path against the plain model, on noise whose level jumps across the
// threshold, for every shape with a gain, placement and detector input.
TEST (DynamicBands, SoundsLikeThePlainPerSampleModel)
{
    struct Case
    {
        const char* name;
        FilterShape shape;
        StereoPlacement place;
        DynamicSource source;
        int numChannels;
        double rangeDb;
    };
    const Case cases[] {
        { "Bell, stereo, own range", FilterShape::Bell, StereoPlacement::Stereo, DynamicSource::OwnRange, 2, -12.0 },
        { "Bell, mid, whole input, boost", FilterShape::Bell, StereoPlacement::Mid, DynamicSource::WholeInput, 2, 9.0 },
        { "Low Shelf, side, own range", FilterShape::LowShelf, StereoPlacement::Side, DynamicSource::OwnRange, 2, -8.0 },
        { "High Shelf, right, side-chain", FilterShape::HighShelf, StereoPlacement::Right, DynamicSource::SideChain, 2, -10.0 },
        { "Tilt Shelf, left, own range", FilterShape::TiltShelf, StereoPlacement::Left, DynamicSource::OwnRange, 2, 6.0 },
        { "Bell, mono, own range", FilterShape::Bell, StereoPlacement::Stereo, DynamicSource::OwnRange, 1, -15.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bands = makeFlatBands();
        bands[3] = makeBand (FilterShape::Bell, 400.0, 4.0, 1.0); // a static band before...
        bands[5] = makeBand (c.shape, 2000.0, 3.0, 1.2, 12, c.place);
        bands[5].dynamic = { true, -28.0, c.rangeDb, 3.0, 60.0, c.source };
        bands[8] = makeBand (FilterShape::HighShelf, 9000.0, -2.0, 0.7); // ...and after

        // Noise whose level jumps between well below and well above the threshold every 60 ms.
        const int total = 48000;
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> main (2 * total), side (2 * total);
        for (int i = 0; i < total; ++i)
        {
            const float level = (i / 2880) % 2 == 0 ? 0.003f : 0.4f;
            for (int ch = 0; ch < 2; ++ch)
            {
                main[static_cast<size_t> (2 * i + ch)] = level * noise (random);
                side[static_cast<size_t> (2 * i + ch)] = (0.4f - level) * noise (random);
            }
        }
        const Source mainSource = [&main] (int ch, int i) { return main[static_cast<size_t> (2 * i + ch)]; };
        const Source sideSource = [&side] (int ch, int i) { return side[static_cast<size_t> (2 * i + ch)]; };

        EQEngine engine;
        const auto actual = runEngine (engine, bands, total, c.numChannels, mainSource, sideSource, 257);

        ReferenceEngine reference;
        reference.prepare (kRate, bands, 0.0, false);
        reference.beginBlock (bands, 0.0, false, -1);
        ReferenceDynamics dynamic (kRate, bands);
        double largestError = 0.0, largestOutput = 0.0;
        for (int i = 0; i < total; ++i)
        {
            float frame[2] = { main[static_cast<size_t> (2 * i)], main[static_cast<size_t> (2 * i + 1)] };
            float* channels[2] = { &frame[0], &frame[1] };
            std::vector<double> exact;
            reference.process (channels, c.numChannels, 1, &exact);
            double left = exact[0], right = c.numChannels > 1 ? exact[1] : exact[0];
            const double sideFrame[2] = { side[static_cast<size_t> (2 * i)], side[static_cast<size_t> (2 * i + 1)] };
            dynamic.process (main[static_cast<size_t> (2 * i)], c.numChannels > 1 ? main[static_cast<size_t> (2 * i + 1)] : main[static_cast<size_t> (2 * i)],
                             sideFrame, left, right, c.numChannels > 1);

            largestError = std::max (largestError, std::abs (left - actual.left[static_cast<size_t> (i)]));
            if (c.numChannels > 1)
                largestError = std::max (largestError, std::abs (right - actual.right[static_cast<size_t> (i)]));
            largestOutput = std::max (largestOutput, std::abs (left));
        }
        EXPECT_GT (largestOutput, 0.1);
        EXPECT_LT (largestError, 1.0e-4) << "largest output " << largestOutput;
    }
}
} // namespace velqor

namespace velqor
{
// Through the processor as a host drives it: the side-chain arrives as a second input bus after
// the main channels, and a band set to it moves with silence on the main input; with the bus left
// out, the same band hears its own (silent) range and stays.
TEST (DynamicBands, TheProcessorsSideChainBusMovesABandSetToIt)
{
    for (const bool connected : { true, false })
    {
        SCOPED_TRACE (connected ? "side-chain connected" : "no side-chain");
        EQProcessor processor;
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (1) = connected ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        ASSERT_TRUE (processor.setBusesLayout (layout));

        const int band = processor.addBand (FilterShape::Bell, 1000.0, 0.0, 2.0);
        processor.setBandParameter (band, BandParam::dynamic, 1.0f);
        processor.setBandParameter (band, BandParam::threshold, -30.0f);
        processor.setBandParameter (band, BandParam::range, -12.0f);
        processor.setBandParameter (band, BandParam::detector, static_cast<float> (DynamicSource::SideChain));
        processor.prepareToPlay (kRate, 512);

        juce::AudioBuffer<float> buffer (connected ? 4 : 2, 512);
        juce::MidiBuffer midi;
        for (int block = 0, position = 0; block < 30; ++block, position += 512)
        {
            buffer.clear();
            for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, static_cast<float> (0.5 * std::sin (2.0 * kPi * 1000.0 * (position + i) / kRate)));
            processor.processBlock (buffer, midi);
            ASSERT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f) << "silence in, silence out";
        }
        const auto reading = processor.dynamicReading (band);
        EXPECT_TRUE (reading.active);
        EXPECT_NEAR (reading.gainOffsetDb, connected ? -12.0f : 0.0f, 0.05f);
    }
}
} // namespace velqor
