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

// Cost of EQProcessor per frame at 48 kHz in 512-frame blocks, next to its floor: a bare scalar
// double-precision transposed-direct-form-II cascade of exactly the sections the same bands design,
// run on both channels of a stereo frame, with no smoothing and no mixing. The mono case is held
// against the same stereo floor. Only the processing calls are timed; parameter changes and
// refilling the buffers happen outside the measured intervals.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = static_cast<int> (2.0 * sampleRate) / blockSize; // two seconds: every fade and glide has settled

enum class Configuration { noBand, bells, cuts, bellsGlide };

// A stereo noise signal that the blocks cycle through, so every block sees fresh audio.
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
                const int band = processor.addBand (static_cast<int> (low ? FilterShape::LowCut : FilterShape::HighCut),
                                                    low ? 20.0 + 10.0 * i : 12000.0 + 1000.0 * (i - kNumBands / 2), 0.0, 0.707);
                processor.setBandParameter (band, "slope", static_cast<float> (kSlopeChoicesDbPerOct.size() - 1));
            }
            else
            {
                processor.addBand (static_cast<int> (FilterShape::Bell), flatBandFrequency (i), i % 2 == 0 ? 6.0 : -6.0, 1.0);
            }
        }
        processor.prepareToPlay (sampleRate, blockSize);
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
            processor.setBandParameter (i, "freq", static_cast<float> (flatBandFrequency (i) * std::pow (2.0, std::sin (theta))));
            processor.setBandParameter (i, "gain", static_cast<float> (6.0 * std::sin (theta + 1.0)));
            processor.setBandParameter (i, "q", static_cast<float> (std::pow (2.0, std::sin (theta + 2.0))));
        }
    }

    EQProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

private:
    Configuration configuration;
    double phase = 0.0;
};

// The floor: the designed sections run back to back on both channels, nothing else.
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

// The block time that a tenth of the blocks beat: what the code costs when nothing else disturbs
// it, since on a shared machine other processes only ever add time.
double undisturbedSeconds (std::vector<double> blockSeconds)
{
    const auto rank = blockSeconds.begin() + static_cast<long> (blockSeconds.size() / 10);
    std::nth_element (blockSeconds.begin(), rank, blockSeconds.end());
    return *rank;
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
    Configuration floorConfiguration; // whose sections make the (stereo) floor the case is held against
    double targetRatio;
};

const std::array<Case, 5> cases { {
    { "no band in use", Configuration::noBand, 2, Configuration::bells, 0.03 },
    { "12 Bells steady", Configuration::bells, 2, Configuration::bells, 0.45 },
    { "12 cuts 48 dB/oct steady", Configuration::cuts, 2, Configuration::cuts, 0.45 },
    { "12 Bells continuous glide", Configuration::bellsGlide, 2, Configuration::bells, 1.5 },
    { "mono 12 Bells steady", Configuration::bells, 1, Configuration::bells, 0.3 },
} };

// The processor and its floor take turns on the same input blocks, each block timed on its own, so
// both see the same load on a shared machine.
void measureCase (benchmark::State& state, const Case& c)
{
    ProcessorRig rig (c.configuration, c.numChannels);
    FloorCascade floorCascade (ProcessorRig (c.floorConfiguration, 2).processor.getBandSettings());
    juce::AudioBuffer<float> floorBuffer (2, blockSize);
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

    for (auto _ : state)
    {
        nextBlock();

        auto start = std::chrono::steady_clock::now();
        rig.processor.processBlock (rig.buffer, rig.midi);
        benchmark::ClobberMemory();
        processorSeconds.push_back (secondsSince (start));

        start = std::chrono::steady_clock::now();
        floorCascade.process (floorBuffer);
        benchmark::ClobberMemory();
        floorSeconds.push_back (secondsSince (start));

        state.SetIterationTime (processorSeconds.back());
    }

    const double processorNs = undisturbedSeconds (std::move (processorSeconds)) * 1.0e9 / blockSize;
    const double floorNs = undisturbedSeconds (std::move (floorSeconds)) * 1.0e9 / blockSize;
    state.counters["ns_per_frame"] = processorNs;
    state.counters["floor_ns_per_frame"] = floorNs;
    state.counters["floor_sections"] = static_cast<double> (floorCascade.size());
    state.counters["ratio"] = processorNs / floorNs;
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
    std::printf ("%-28s %10s %10s %8s %8s\n", "case", "ns/frame", "floor", "ratio", "target");
    for (const auto& c : cases)
    {
        const auto* counters = reporter.find (std::string ("EQProcessor/") + c.name);
        if (counters == nullptr)
            continue;
        const double ratio = counters->at ("ratio").value;
        std::printf ("%-28s %10.2f %10.2f %8.3f %8.2f %s\n", c.name, counters->at ("ns_per_frame").value,
                     counters->at ("floor_ns_per_frame").value, ratio, c.targetRatio, ratio <= c.targetRatio ? "met" : "MISSED");
    }
    std::printf ("The floor is the bare scalar stereo cascade of the same run: for \"no band in use\" and the mono case the\n"
                 "12 Bells' floor, for the glide the Bells it starts from. Ratio = ns/frame / floor; target = the largest ratio allowed.\n");
}
} // namespace

int main (int argc, char** argv)
{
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
