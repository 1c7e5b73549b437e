#include "editor/EQEditor.h"
#include "processor/EQProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velqor
{
// Cost of one editor frame on the message thread, painted the way the software renderer paints a
// window on Linux: the editor's look-and-feel makes a software context on an ARGB image and the
// whole editor is painted into it. Twelve bands in use, Stereo and Side placements (both sums and
// the legend), one selected, the analyser showing both spectra at 16384 points, fed with noise
// through the processor's FIFOs at the rate a 60 Hz tick sees at 48 kHz. Each iteration times an
// ordinary frame (tick, then a repaint from the cached curves) and a frame after a band changed
// (tick, then a repaint that recomputes the curves). The ordinary frame is also painted the way a
// window paints it: only the areas the tick asked to repaint, into the picture it keeps. Feeding
// the processor is not timed. A second run makes the five Bells dynamic, their thresholds where the noise keeps their gains moving, so
// that each frame also follows and draws their live gains. A third shows three other tracks, chosen
// in the analyser menu, whose instances publish noise-like levels that mask this track's.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerTick = 800; // 48 kHz / 60 Hz
constexpr int warmUpFrames = 40;
constexpr int measuredFrames = 120;

struct Size
{
    int width, height;
    double frameTargetMs; // tick plus ordinary repaint
    bool dynamicBells;
    int otherTracks = 0;
};

constexpr std::array<Size, 5> sizes { { { 1120, 700, 4.0, false }, { 2400, 1600, 12.0, false }, { 1120, 700, 4.0, true },
                                        { 2400, 1600, 12.0, true }, { 1120, 700, 4.0, false, 3 } } };
constexpr double recomputeTargetMs = 3.0; // what a recomputing repaint may add to an ordinary one

// Records the areas the editor asks to repaint, as a window would receive them.
struct RepaintLog : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add (juce::Rectangle<int> (0, 0, 100000, 100000)); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
};

// A processor with twelve bands in use and an editor on it, sized and ready to paint.
class EditorRig
{
public:
    EditorRig (int width, int height, bool dynamicBells, int otherTracks)
    {
        struct Band { FilterShape shape; double freq, gain, q; StereoPlacement place; };
        const std::array<Band, kNumBands> bands { {
            { FilterShape::LowCut, 30.0, 0.0, 0.707, StereoPlacement::Stereo },
            { FilterShape::LowShelf, 90.0, 3.0, 0.707, StereoPlacement::Stereo },
            { FilterShape::Bell, 160.0, -4.0, 1.2, StereoPlacement::Side },
            { FilterShape::Bell, 300.0, 2.5, 0.9, StereoPlacement::Stereo },
            { FilterShape::Notch, 500.0, 0.0, 4.0, StereoPlacement::Stereo },
            { FilterShape::Bell, 800.0, -3.0, 2.0, StereoPlacement::Side },
            { FilterShape::BandPass, 1200.0, 0.0, 0.8, StereoPlacement::Side },
            { FilterShape::Bell, 2000.0, 4.0, 1.5, StereoPlacement::Stereo },
            { FilterShape::TiltShelf, 3000.0, -2.0, 0.707, StereoPlacement::Stereo },
            { FilterShape::Bell, 5000.0, 5.0, 3.0, StereoPlacement::Side },
            { FilterShape::HighShelf, 9000.0, -3.5, 0.707, StereoPlacement::Stereo },
            { FilterShape::HighCut, 16000.0, 0.0, 0.707, StereoPlacement::Side },
        } };

        for (const auto& b : bands)
        {
            const int index = processor.addBand (b.shape, b.freq, b.gain, b.q);
            processor.setBandParameter (index, BandParam::place, static_cast<float> (b.place));
            if (dynamicBells && b.shape == FilterShape::Bell)
            {
                processor.setBandParameter (index, BandParam::threshold, -40.0f);
                processor.setBandParameter (index, BandParam::dynamic, 1.0f);
            }
        }

        processor.editorSettings().analyzerMode = 2;
        processor.editorSettings().analyzerResolution = 3;
        processor.editorSettings().analyzerRate = 0; // every tick is a frame of the spectrum
        processor.prepareToPlay (sampleRate, samplesPerTick);

        juce::Random noiseSource (99);
        for (int ch = 0; ch < noise.getNumChannels(); ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.3f * (2.0f * noiseSource.nextFloat() - 1.0f));

        editor = std::make_unique<EQEditor> (processor);
        editor->setSize (width, height);
        editor->model().selectBand (changingBand);
        for (int t = 0; t < otherTracks; ++t)
        {
            others.push_back (std::make_unique<TrackCatalogue>());
            publishOthers();
            editor->otherTracks().toggle (others.back()->getId());
        }
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        kept = image.createCopy();
        editor->setVisible (true); // an editor out of sight asks for no repaints
        editor->setCachedComponentImage (log); // the editor owns it
    }

    // One tick's worth of audio through the processor, which feeds both FIFOs.
    void feed()
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, noise, ch, position, samplesPerTick);
        position = (position + samplesPerTick) % noise.getNumSamples();
        processor.processBlock (block, midi);
        if (! others.empty())
        {
            // What the instances' timers do, this one's for the masking and the others' for their lines.
            processor.trackPublisher().update (sampleRate, 1.0 / 60.0);
            publishOthers();
        }
    }

    // Each other track: noise about as loud as this one's post-EQ spectrum, published afresh.
    void publishOthers()
    {
        std::array<float, tracks::kSummaryBins> levels {};
        for (auto& other : others)
        {
            for (auto& level : levels)
                level = -38.0f + 8.0f * random.nextFloat();
            other->publish ("Other", 5, false, 0, levels.data(), tracks::kSummaryBins);
        }
    }

    void changeBand()
    {
        gainUp = ! gainUp;
        processor.setBandParameter (changingBand, BandParam::gain, gainUp ? 4.5f : 4.0f);
    }

    void tick()
    {
        log->areas.clear();
        editor->refreshFromProcessor();
    }

    void paintAskedAreas()
    {
        const auto context = editor->getLookAndFeel().createGraphicsContext (kept, {}, log->areas);
        juce::Graphics g (*context);
        editor->paintEntireComponent (g, true);
    }

    void paint()
    {
        image.clear (image.getBounds());
        const auto context = editor->getLookAndFeel().createGraphicsContext (image, {}, juce::RectangleList<int> (image.getBounds()));
        juce::Graphics g (*context);
        editor->paintEntireComponent (g, true);
    }

private:
    static constexpr int changingBand = 7;

    EQProcessor processor;
    std::unique_ptr<EQEditor> editor;
    juce::AudioBuffer<float> noise { 2, 64 * samplesPerTick };
    juce::AudioBuffer<float> block { 2, samplesPerTick };
    juce::MidiBuffer midi;
    juce::Image image, kept;
    RepaintLog* log = new RepaintLog();
    std::vector<std::unique_ptr<TrackCatalogue>> others;
    juce::Random random { 7 };
    int position = 0;
    bool gainUp = false;
};

enum Phase { ordinaryTick, ordinaryPaint, askedAreasPaint, changedTick, recomputingPaint, numPhases };

struct Figures
{
    std::array<double, numPhases> medianMs {}, bestDecileMs {};
};

double percentileMs (std::vector<double> seconds, double fraction)
{
    const auto rank = seconds.begin() + static_cast<long> (fraction * static_cast<double> (seconds.size() - 1));
    std::nth_element (seconds.begin(), rank, seconds.end());
    return *rank * 1000.0;
}

template <typename Step>
double timeSeconds (Step&& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void measureFrames (benchmark::State& state, const Size& size, Figures& figures)
{
    EditorRig rig (size.width, size.height, size.dynamicBells, size.otherTracks);
    for (int frame = 0; frame < warmUpFrames; ++frame)
    {
        rig.feed();
        if (frame % 2 == 1)
            rig.changeBand();
        rig.tick();
        rig.paintAskedAreas();
        rig.paint();
    }

    std::array<std::vector<double>, numPhases> seconds;
    for (auto _ : state)
    {
        rig.feed();
        seconds[ordinaryTick].push_back (timeSeconds ([&] { rig.tick(); }));
        seconds[askedAreasPaint].push_back (timeSeconds ([&] { rig.paintAskedAreas(); }));
        seconds[ordinaryPaint].push_back (timeSeconds ([&] { rig.paint(); }));

        rig.feed();
        rig.changeBand();
        seconds[changedTick].push_back (timeSeconds ([&] { rig.tick(); }));
        seconds[recomputingPaint].push_back (timeSeconds ([&] { rig.paint(); }));

        state.SetIterationTime (seconds[ordinaryTick].back() + seconds[ordinaryPaint].back());
    }

    static constexpr std::array<const char*, numPhases> counterNames { "tick_ms", "paint_ms", "asked_areas_ms", "changed_tick_ms", "recompute_paint_ms" };
    for (int p = 0; p < numPhases; ++p)
    {
        figures.medianMs[static_cast<size_t> (p)] = percentileMs (seconds[static_cast<size_t> (p)], 0.5);
        figures.bestDecileMs[static_cast<size_t> (p)] = percentileMs (seconds[static_cast<size_t> (p)], 0.1);
        state.counters[counterNames[static_cast<size_t> (p)]] = figures.medianMs[static_cast<size_t> (p)];
    }
}

std::string sizeName (const Size& size)
{
    return std::to_string (size.width) + "x" + std::to_string (size.height) + (size.dynamicBells ? "/dynamic" : "")
         + (size.otherTracks > 0 ? "/" + std::to_string (size.otherTracks) + " tracks" : "");
}

const char* verdict (double value, double target) { return value <= target ? "met" : "MISSED"; }

void printSummary (const std::map<std::string, Figures>& results)
{
    std::printf ("\nEditor frame, %d frames per size, ms: median (tenth percentile in brackets)\n", measuredFrames);
    std::printf ("%-18s %15s %15s %15s %8s %8s | %15s | %15s %15s %8s %8s\n", "size", "tick", "repaint", "tick+repaint",
                 "target", "", "asked areas", "changed tick", "recomputing", "+ extra", "target");
    for (const auto& size : sizes)
    {
        const auto name = sizeName (size);
        const auto found = results.find (name);
        if (found == results.end())
            continue;

        const auto& m = found->second.medianMs;
        const auto& d = found->second.bestDecileMs;
        const auto cell = [] (double median, double decile) { return juce::String (median, 2) + " (" + juce::String (decile, 2) + ")"; };
        const double frame = m[ordinaryTick] + m[ordinaryPaint];
        const double extra = m[recomputingPaint] - m[ordinaryPaint];
        std::printf ("%-18s %15s %15s %15s %8.1f %8s | %15s | %15s %15s %8.2f %8.1f %s\n", name.c_str(),
                     cell (m[ordinaryTick], d[ordinaryTick]).toRawUTF8(), cell (m[ordinaryPaint], d[ordinaryPaint]).toRawUTF8(),
                     cell (frame, d[ordinaryTick] + d[ordinaryPaint]).toRawUTF8(), size.frameTargetMs, verdict (frame, size.frameTargetMs),
                     cell (m[askedAreasPaint], d[askedAreasPaint]).toRawUTF8(), cell (m[changedTick], d[changedTick]).toRawUTF8(), cell (m[recomputingPaint], d[recomputingPaint]).toRawUTF8(),
                     extra, recomputeTargetMs, verdict (extra, recomputeTargetMs));
    }
    std::printf ("Targets: tick + ordinary repaint (the whole editor), and what a repaint that recomputes the curves adds to an\n"
                 "ordinary one. Asked areas: the ordinary repaint as a window makes it, of the areas the tick asked for.\n");
}
} // namespace
} // namespace velqor

int main (int argc, char** argv)
{
    using namespace velqor;
    const juce::ScopedJuceInitialiser_GUI framework;
    std::map<std::string, Figures> results;

    for (const auto& size : sizes)
    {
        const auto name = sizeName (size);
        benchmark::RegisterBenchmark (("EditorFrame/" + name).c_str(),
                                      [&results, size, name] (benchmark::State& state) { measureFrames (state, size, results[name]); })
            ->UseManualTime()->Iterations (measuredFrames)->Unit (benchmark::kMillisecond);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary (results);
    return 0;
}
