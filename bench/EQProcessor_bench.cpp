#include "processor/DynamicGain.h"
#include "processor/EQProcessor.h"
#include "processor/FilterDesign.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace velqor
{
// Cost of EQProcessor per frame at 48 kHz in 512-frame blocks, next to its floor: a bare scalar
// double-precision transposed-direct-form-II cascade of exactly the sections the same bands design,
// run on the same channels (both of a stereo frame, or the one of a mono frame), with no smoothing
// and no mixing. Each block is timed on its own, and the summary prints, for the processor, the
// floor and their ratio, the block time that a tenth of the blocks beat (the undisturbed cost the
// targets apply to) beside the median and the 99th percentile, which an audio deadline depends on.
// Only the processing calls are timed; parameter changes and refilling the buffers happen outside
// the measured intervals. The dynamic cases are also held against "12 Bells steady", the same bands
// without their dynamic part, through the ratio of their ratios to the same floor.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = static_cast<int> (2.0 * sampleRate) / blockSize; // two seconds: every fade and glide has settled

enum class Configuration { noBand, bells, cuts, bellsGlide, dynamicBellsMoving, dynamicBellsResting };

// A stereo noise signal that the blocks cycle through, so every block sees fresh audio; a mono block
// takes the left channel.
class NoiseSource
{
public:
    NoiseSource()
    {
        juce::Random random (1234);
        for (int ch = 0; ch < noise.getNumChannels(); ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    }

    void fill (juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, noise, ch, position, blockSize);
        position = (position + blockSize) % noise.getNumSamples();
    }

private:
    juce::AudioBuffer<float> noise { 2, 100 * blockSize };
    int position = 0;
};

// A processor with one of the band configurations, prepared and fed block by block.
class ProcessorRig
{
public:
    ProcessorRig (Configuration c, int numChannels) : buffer (numChannels, blockSize), configuration (c)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);

        for (int i = 0; i < kNumBands && configuration != Configuration::noBand; ++i)
        {
            if (configuration == Configuration::cuts)
            {
                const bool low = i < kNumBands / 2;
                const int band = processor.addBand (low ? FilterShape::LowCut : FilterShape::HighCut,
                                                    low ? 20.0 + 10.0 * i : 12000.0 + 1000.0 * (i - kNumBands / 2), 0.0, 0.707);
                processor.setBandParameter (band, BandParam::slope, static_cast<float> (kSlopeChoicesDbPerOct.size() - 1));
            }
            else
            {
                processor.addBand (FilterShape::Bell, flatBandFrequency (i), i % 2 == 0 ? 6.0 : -6.0, 1.0);
            }
        }
        processor.prepareToPlay (sampleRate, blockSize);

        if (configuration == Configuration::dynamicBellsMoving || configuration == Configuration::dynamicBellsResting)
            makeBellsDynamic();
    }

    // Moves every band's frequency, gain and Q targets a little, so the glides never settle.
    void automate()
    {
        if (configuration != Configuration::bellsGlide)
            return;

        phase += 0.03;
        for (int i = 0; i < kNumBands; ++i)
        {
            const double theta = phase + 0.5 * i;
            processor.setBandParameter (i, BandParam::freq, static_cast<float> (flatBandFrequency (i) * std::pow (2.0, std::sin (theta))));
            processor.setBandParameter (i, BandParam::gain, static_cast<float> (6.0 * std::sin (theta + 1.0)));
            processor.setBandParameter (i, BandParam::q, static_cast<float> (std::pow (2.0, std::sin (theta + 2.0))));
        }
    }

    // Whether any band's gain is between its set gain and set gain + Range, where it moves, as the
    // last block left it.
    bool anyBandInItsKnee() const noexcept
    {
        for (int i = 0; i < kNumBands; ++i)
        {
            const auto offset = processor.dynamicReading (i).gainOffsetDb;
            if (offset < 0.0f && offset > static_cast<float> (dynamicRangeDb))
                return true;
        }
        return false;
    }

    EQProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

private:
    static constexpr double dynamicRangeDb = -6.0;

    // Every Bell dynamic, listening to its own range with the fastest times. At rest the threshold
    // is 0 dB, which the noise's bands never reach. Moving, each threshold sits half a knee under its
    // band's mean detected level, measured here on the same noise, so that the level's swings from
    // sample to sample keep the gain inside the knee, where it changes every sample.
    void makeBellsDynamic()
    {
        for (int i = 0; i < kNumBands; ++i)
        {
            processor.setBandParameter (i, BandParam::dynamic, 1.0f);
            processor.setBandParameter (i, BandParam::threshold, 0.0f);
            processor.setBandParameter (i, BandParam::range, static_cast<float> (dynamicRangeDb));
            processor.setBandParameter (i, BandParam::attack, static_cast<float> (kMinAttackMs));
            processor.setBandParameter (i, BandParam::release, static_cast<float> (kMinReleaseMs));
        }
        if (configuration != Configuration::dynamicBellsMoving)
            return;

        NoiseSource source;
        std::array<double, kNumBands> meanLevelDb {};
        constexpr int settleBlocks = 10, measuredBlocks = 200;
        for (int b = 0; b < settleBlocks + measuredBlocks; ++b)
        {
            source.fill (buffer);
            processor.processBlock (buffer, midi);
            for (int i = 0; i < kNumBands && b >= settleBlocks; ++i)
                meanLevelDb[static_cast<size_t> (i)] += processor.dynamicReading (i).levelDb / measuredBlocks;
        }
        for (int i = 0; i < kNumBands; ++i)
            processor.setBandParameter (i, BandParam::threshold,
                                        static_cast<float> (std::clamp (meanLevelDb[static_cast<size_t> (i)] - 0.5 * dynamics::kKneeDb,
                                                                        kMinThresholdDb, kMaxThresholdDb)));
    }

    Configuration configuration;
    double phase = 0.0;
};

// The floor: the designed sections run back to back on each channel of the block, nothing else.
class FloorCascade
{
public:
    explicit FloorCascade (const BandSnapshot& bands)
    {
        for (const auto& band : bands)
        {
            const auto cascade = designBand (band, sampleRate);
            for (int s = 0; s < cascade.numSections; ++s)
                sections.push_back ({ cascade.sections[static_cast<size_t> (s)], {}, {} });
        }
    }

    void process (juce::AudioBuffer<float>& block) noexcept
    {
        float* left = block.getWritePointer (0);
        if (block.getNumChannels() == 1)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                double x = left[i];
                for (auto& s : sections)
                    x = run (s.c, s.z1[0], s.z2[0], x);
                left[i] = static_cast<float> (x);
            }
            return;
        }

        float* right = block.getWritePointer (1);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            double l = left[i];
            double r = right[i];
            for (auto& s : sections)
            {
                l = run (s.c, s.z1[0], s.z2[0], l);
                r = run (s.c, s.z1[1], s.z2[1], r);
            }
            left[i] = static_cast<float> (l);
            right[i] = static_cast<float> (r);
        }
    }

    std::size_t size() const noexcept { return sections.size(); }

private:
    struct Section
    {
        BiquadCoefficients c;
        std::array<double, 2> z1, z2;
    };

    static double run (const BiquadCoefficients& c, double& z1, double& z2, double x) noexcept
    {
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    std::vector<Section> sections;
};

// Block times per frame at three ranks. The time that a tenth of the blocks beat is what the code
// costs when nothing else disturbs it, since on a shared machine other processes only ever add time;
// the median and the 99th percentile are what a block typically and rarely takes against its deadline.
struct BlockRanks
{
    double bestDecile, median, percentile99; // ns per frame
};

BlockRanks nsPerFrameAtRanks (std::vector<double> blockSeconds)
{
    std::sort (blockSeconds.begin(), blockSeconds.end());
    const auto at = [&blockSeconds] (double fraction)
    {
        return blockSeconds[static_cast<size_t> (fraction * static_cast<double> (blockSeconds.size()))] * 1.0e9 / blockSize;
    };
    return { at (0.1), at (0.5), at (0.99) };
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct Case
{
    const char* name;
    Configuration configuration;
    int numChannels;
    Configuration floorConfiguration; // whose sections make the floor the case is held against, on the same channels
    double targetRatio;
    double targetTimesSteady = 0.0; // the largest cost allowed as a multiple of "12 Bells steady"'s; 0: none
};

constexpr const char* steadyBells = "12 Bells steady";
constexpr double steadyBellsTarget = 0.45;

const std::array<Case, 7> cases { {
    { "no band in use", Configuration::noBand, 2, Configuration::bells, 0.03 },
    { steadyBells, Configuration::bells, 2, Configuration::bells, steadyBellsTarget },
    { "12 cuts 48 dB/oct steady", Configuration::cuts, 2, Configuration::cuts, 0.45 },
    { "12 Bells continuous glide", Configuration::bellsGlide, 2, Configuration::bells, 1.5 },
    { "mono 12 Bells steady", Configuration::bells, 1, Configuration::bells, 0.4 },
    // Their floor targets follow from the steady Bells' target and the multiples allowed.
    { "12 dynamic Bells moving", Configuration::dynamicBellsMoving, 2, Configuration::bells, 2.0 * steadyBellsTarget, 2.0 },
    { "12 dynamic Bells resting", Configuration::dynamicBellsResting, 2, Configuration::bells, 1.2 * steadyBellsTarget, 1.2 },
} };

// The processor and its floor take turns on the same input blocks, each block timed on its own, so
// both see the same load on a shared machine.
void measureCase (benchmark::State& state, const Case& c)
{
    ProcessorRig rig (c.configuration, c.numChannels);
    FloorCascade floorCascade (ProcessorRig (c.floorConfiguration, c.numChannels).processor.getBandSettings());
    juce::AudioBuffer<float> floorBuffer (c.numChannels, blockSize);
    NoiseSource source;

    const auto nextBlock = [&]
    {
        rig.automate();
        source.fill (floorBuffer);
        for (int ch = 0; ch < rig.buffer.getNumChannels(); ++ch)
            rig.buffer.copyFrom (ch, 0, floorBuffer, ch, 0, blockSize);
    };

    for (int b = 0; b < warmUpBlocks; ++b)
    {
        nextBlock();
        rig.processor.processBlock (rig.buffer, rig.midi);
        floorCascade.process (floorBuffer);
    }

    std::vector<double> processorSeconds, floorSeconds;
    processorSeconds.reserve (static_cast<size_t> (state.max_iterations));
    floorSeconds.reserve (static_cast<size_t> (state.max_iterations));
    int blocksMoving = 0;

    for (auto _ : state)
    {
        nextBlock();

        auto start = std::chrono::steady_clock::now();
        rig.processor.processBlock (rig.buffer, rig.midi);
        benchmark::ClobberMemory();
        processorSeconds.push_back (secondsSince (start));
        blocksMoving += rig.anyBandInItsKnee() ? 1 : 0;

        start = std::chrono::steady_clock::now();
        floorCascade.process (floorBuffer);
        benchmark::ClobberMemory();
        floorSeconds.push_back (secondsSince (start));

        state.SetIterationTime (processorSeconds.back());
    }

    const auto processorNs = nsPerFrameAtRanks (std::move (processorSeconds));
    const auto floorNs = nsPerFrameAtRanks (std::move (floorSeconds));
    const auto setRank = [&state] (const std::string& prefix, double processor, double floor)
    {
        state.counters[prefix + "ns_per_frame"] = processor;
        state.counters["floor_" + prefix + "ns_per_frame"] = floor;
        state.counters[prefix + "ratio"] = processor / floor;
    };
    setRank ("", processorNs.bestDecile, floorNs.bestDecile);
    setRank ("median_", processorNs.median, floorNs.median);
    setRank ("p99_", processorNs.percentile99, floorNs.percentile99);
    state.counters["floor_sections"] = static_cast<double> (floorCascade.size());
    state.counters["blocks_moving"] = static_cast<double> (blocksMoving) / static_cast<double> (state.iterations());
}

// Shows the runs as usual and keeps each case's counters for the summary: those of the median
// when the runs are repeated, else those of the last run.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    CollectingReporter() : benchmark::ConsoleReporter (isatty (fileno (stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;
            auto& entry = results[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration && ! entry.fromMedian)
                entry.counters = run.counters;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                entry = { run.counters, true };
        }
        benchmark::ConsoleReporter::ReportRuns (runs);
    }

    const benchmark::UserCounters* find (const std::string& name) const
    {
        const auto r = results.find (name);
        return r == results.end() ? nullptr : &r->second.counters;
    }

private:
    struct Entry
    {
        benchmark::UserCounters counters;
        bool fromMedian = false;
    };

    std::map<std::string, Entry> results;
};

void printSummary (const CollectingReporter& reporter)
{
    std::printf ("\nEQProcessor against its floor, 48 kHz, %d-frame blocks, ns per frame (stereo unless named mono)\n", blockSize);
    std::printf ("%-28s %-42s %-27s %s\n", "", "best decile", "median", "99th percentile");
    std::printf ("%-28s %9s %9s %7s %7s %6s %9s %9s %7s %9s %9s %7s\n", "case", "ns/frame", "floor", "ratio", "target", "",
                 "ns/frame", "floor", "ratio", "ns/frame", "floor", "ratio");
    for (const auto& c : cases)
    {
        const auto* counters = reporter.find (std::string ("EQProcessor/") + c.name);
        if (counters == nullptr)
            continue;
        const auto value = [counters] (const std::string& name) { return counters->at (name).value; };
        const double ratio = value ("ratio");
        std::printf ("%-28s %9.2f %9.2f %7.3f %7.2f %-6s %9.2f %9.2f %7.3f %9.2f %9.2f %7.3f\n", c.name,
                     value ("ns_per_frame"), value ("floor_ns_per_frame"), ratio, c.targetRatio, ratio <= c.targetRatio ? "met" : "MISSED",
                     value ("median_ns_per_frame"), value ("floor_median_ns_per_frame"), value ("median_ratio"),
                     value ("p99_ns_per_frame"), value ("floor_p99_ns_per_frame"), value ("p99_ratio"));
    }
    std::printf ("Each block is timed on its own: best decile = the block time a tenth of the blocks beat, median and 99th\n"
                 "percentile likewise, each divided by the block's frames. The floor is the bare scalar cascade of the same run\n"
                 "on the same channels: for \"no band in use\" the 12 Bells' floor, for the glide and the dynamic Bells the\n"
                 "Bells they start from. Ratio = ns/frame / floor at the same rank; target = the largest best-decile ratio allowed.\n");

    const auto* steady = reporter.find (std::string ("EQProcessor/") + steadyBells);
    if (steady == nullptr)
        return;
    std::printf ("\nDynamic Bells against \"%s\" (the same bands with Dynamic off), best decile\n", steadyBells);
    std::printf ("%-28s %9s %9s %7s %-6s %14s\n", "case", "x steady", "ns/ns", "target", "", "blocks moving");
    for (const auto& c : cases)
    {
        const auto* counters = reporter.find (std::string ("EQProcessor/") + c.name);
        if (c.targetTimesSteady <= 0.0 || counters == nullptr)
            continue;
        const auto value = [] (const benchmark::UserCounters* from, const char* name) { return from->at (name).value; };
        // Both cases are held against the same floor, measured beside each: the ratio of their ratios
        // is free of any change in the machine's load between the two runs.
        const double timesSteady = value (counters, "ratio") / value (steady, "ratio");
        std::printf ("%-28s %9.3f %9.3f %7.2f %-6s %13.0f%%\n", c.name, timesSteady,
                     value (counters, "ns_per_frame") / value (steady, "ns_per_frame"), c.targetTimesSteady,
                     timesSteady <= c.targetTimesSteady ? "met" : "MISSED", 100.0 * value (counters, "blocks_moving"));
    }
    std::printf ("x steady = the case's best-decile ratio to its floor / that of \"%s\"; ns/ns = the plain quotient of\n"
                 "their best-decile ns/frame. Blocks moving = the blocks after which some band's gain was inside its knee,\n"
                 "neither at its set gain nor at set gain + Range: moving, every block; resting, none.\n", steadyBells);
}
} // namespace
} // namespace velqor

int main (int argc, char** argv)
{
    using namespace velqor;
    const juce::ScopedJuceInitialiser_GUI framework;

    for (const auto& c : cases)
        benchmark::RegisterBenchmark ((std::string ("EQProcessor/") + c.name).c_str(), measureCase, c)
            ->UseManualTime()->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    printSummary (reporter);
    return 0;
}
