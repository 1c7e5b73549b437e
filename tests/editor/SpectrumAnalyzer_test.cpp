/*
 * Exercises the spectrum analyzer only through its public calls. Each test prepares an analyzer
 * with an FFT order and a sample rate, pushes samples into its ring, then calls computeSpectrum
 * once per tick and reads displayDb and hasSignal. The helpers build seeded test signals, run
 * enough ticks for the ballistics to settle, and map a frequency to the display point whose
 * logarithmic band of 20 Hz..20 kHz holds it. Expected levels are derived from that mapping, from
 * a rise of 70 % per tick and from the decay argument. The free functions in the analyzer
 * namespace, which turn plot width, rate and speed into point counts and per-frame factors, are
 * checked against the same per-tick behaviour.
 */
#include "editor/AnalyzerSettings.h"
#include "editor/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velqor
{
namespace
{
// The sample rate of every test except the sample-rate case of
// DisplayStartsAfreshFromTheFloorWhenItsShapeChanges.
constexpr double fs = 48000.0;
// Decay factors for computeSpectrum. The fall test pairs 0.55 with a fall of 0.45 per tick and
// 0.93 with 0.07, so each tick a falling level keeps the decay's fraction of its distance above
// the new level.
constexpr float fast = 0.55f, slow = 0.93f;

// Sample i is amplitude·sin(2π·hz·i/fs), so the default amplitude peaks at full scale; at 1000 Hz
// one period spans 48000/1000 = 48 samples.
std::vector<float> sine (double hz, int count, float amplitude = 1.0f)
{
    std::vector<float> s (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / fs));
    return s;
}

std::vector<float> noise (int count, float amplitude)
{
    // The fixed seed makes every call return the same sequence scaled by amplitude. Quiet (0.01)
    // and loud (0.5) noise therefore differ only by a factor of 50, which is 20·log10(50) ≈ 34 dB
    // at every point.
    juce::Random random (42);
    std::vector<float> s (static_cast<size_t> (count));
    for (auto& x : s)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return s;
}

void push (SpectrumAnalyzer& analyzer, const std::vector<float>& samples)
{
    // The whole vector goes in one call; the tests push exactly one window (1 << order samples) or
    // more, so the ring holds only the latest samples.
    analyzer.push (samples.data(), static_cast<int> (samples.size()));
}

// Enough ticks on an unchanged ring for the ballistics to settle on the analysed levels.
std::vector<float> settled (SpectrumAnalyzer& analyzer, int numPoints, float decay = fast)
{
    // 80 ticks leave 0.3^80 of a rise's distance, far below every tolerance used here; the
    // returned vector is a copy, so later ticks do not change it.
    for (int tick = 0; tick < 80; ++tick)
        analyzer.computeSpectrum (numPoints, decay);
    return analyzer.displayDb;
}

// Display point whose band of 20 Hz..20 kHz holds hz.
int pointFor (double hz, int numPoints)
{
    // The axis spans three decades, so the point is numPoints·log10(hz/20)/3 rounded down: 1000 Hz
    // on 64 points gives 64·1.699/3 = 36.25, point 36.
    return static_cast<int> (std::floor (numPoints * std::log10 (hz / 20.0) / 3.0));
}

double pointCentreHz (int point, int numPoints)
{
    // The inverse of pointFor at the middle of the point: point 36 of 64 is centred at
    // 20·1000^(36.5/64) ≈ 1028 Hz.
    return 20.0 * std::pow (1000.0, (point + 0.5) / numPoints);
}

void expectEachNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    // ASSERT returns from this helper alone, so a size mismatch skips the element comparison
    // without indexing past the shorter vector.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << "point " << i;
}

TEST (SpectrumAnalyzer, FullScaleSineReadsAboutZeroDbTiltedAtItsFrequency)
{
    // A bin of about 1 becomes 0 dB, tilted by +4.5 dB per decade from 1 kHz. The three-point mean
    // (r = 1 below 240 points) takes up to 4.8 dB off a tone that fills one point, and the Hann
    // window's scalloping up to 1.5 dB more when the tone falls between bins.
    struct Case { int order; double hz; int numPoints; };
    // Orders 11 to 14 mean windows of 2048 to 16384 samples; the cases mix low and high tones with
    // coarse and fine point counts.
    for (const auto& c : { Case { 14, 1000.0, 64 }, Case { 11, 1000.0, 64 }, Case { 12, 1000.0, 200 },
                           Case { 14, 10000.0, 64 }, Case { 11, 10000.0, 100 }, Case { 14, 100.0, 64 } })
    {
        SCOPED_TRACE (testing::Message() << "order " << c.order << ", " << c.hz << " Hz, " << c.numPoints << " points");
        SpectrumAnalyzer analyzer;
        analyzer.prepare (c.order, fs);
        // Exactly one window of the tone, so the whole ring holds the sine.
        push (analyzer, sine (c.hz, 1 << c.order));
        const auto display = settled (analyzer, c.numPoints);

        const int tonePoint = pointFor (c.hz, c.numPoints);
        // The tilt is read at the point's centre, not at the tone: for 1000 Hz on 64 points that
        // is 4.5·log10(1028/1000) ≈ 0.05 dB.
        const double tiltDb = 4.5 * std::log10 (pointCentreHz (tonePoint, c.numPoints) / 1000.0);
        EXPECT_LE (display[static_cast<size_t> (tonePoint)], tiltDb + 0.1);
        // The lower bound allows the 4.8 dB of the mean plus the 1.5 dB of scalloping, 6.3 dB in
        // all.
        EXPECT_GE (display[static_cast<size_t> (tonePoint)], tiltDb - 6.3);
        // Index of the loudest point; the three-point mean can make a neighbour equal to or just
        // above the tone's own point.
        const auto loudest = std::max_element (display.begin(), display.end()) - display.begin();
        EXPECT_LE (std::abs (loudest - tonePoint), 1) << "the mean spreads the tone over three equal points";

        // Away from the tone the display is far below it: the peak is not smeared across the axis.
        for (const int away : { tonePoint - 4, tonePoint + 4 })
            EXPECT_LT (display[static_cast<size_t> (away)], display[static_cast<size_t> (tonePoint)] - 30.0f);
        // A full-scale sine is far above any silence threshold.
        EXPECT_TRUE (analyzer.hasSignal);
    }
}

TEST (SpectrumAnalyzer, PointsFinerThanABinAreInterpolatedBetweenBins)
{
    // 2048 points at 48 kHz: bins 23.4 Hz apart, while 1200 points are under 0.2 Hz wide near 30 Hz.
    // Taking the nearest bin would give runs of equal levels; interpolation makes every point differ.
    SpectrumAnalyzer analyzer;
    // Order 11 is a 2048-sample window, bins 48000/2048 ≈ 23.4 Hz apart.
    analyzer.prepare (11, fs);
    push (analyzer, sine (30.0, 2048));
    // A single tick suffices: every point rises the same fraction from the same starting level, so
    // points whose analysed levels differ still differ.
    analyzer.computeSpectrum (1200, fast);

    // first = floor(400·log10(21/20)) = 8 and last = floor(400·log10(2)) = 120, so 112
    // neighbouring pairs fall between the first bins and are compared.
    const int first = pointFor (21.0, 1200), last = pointFor (40.0, 1200);
    ASSERT_GT (last - first, 100);
    for (int i = first; i < last; ++i)
        EXPECT_NE (analyzer.displayDb[static_cast<size_t> (i)], analyzer.displayDb[static_cast<size_t> (i + 1)]) << "point " << i;
}

TEST (SpectrumAnalyzer, OneDisplayPointPerTwoPixelsBetween64And1200)
{
    struct Case { float plotWidth; int points; };
    // The cases show one point per two pixels rounded down and held within 64..1200: 1093.7 px
    // gives 546, 129.9 px gives 64, and 4000 px gives 1200.
    for (const auto& c : { Case { 0.0f, 64 }, Case { 129.9f, 64 }, Case { 130.0f, 65 }, Case { 1092.0f, 546 },
                           Case { 1093.7f, 546 }, Case { 2399.0f, 1199 }, Case { 2400.0f, 1200 }, Case { 4000.0f, 1200 } })
        EXPECT_EQ (analyzer::displayPoints (c.plotWidth), c.points) << c.plotWidth << " px";
}

TEST (SpectrumAnalyzer, NeighbourSmoothingRadiusFollowsThePointCount)
{
    // A tone in the middle of one wide point spreads evenly over the 2r + 1 points whose means include it.
    struct Case { int numPoints, radius; };
    // The radii fit n/120 rounded down with a floor of 1: 239 points give 1, 240 give 2, 1200 give
    // 10.
    for (const auto& c : { Case { 64, 1 }, Case { 239, 1 }, Case { 240, 2 }, Case { 600, 5 }, Case { 1200, 10 } })
    {
        SCOPED_TRACE (testing::Message() << c.numPoints << " points");
        // An 8 kHz point: with 600 points it is floor(200·log10(400)) = 520.
        const int tonePoint = pointFor (8000.0, c.numPoints);
        SpectrumAnalyzer analyzer;
        analyzer.prepare (14, fs);
        // A tone at the point's centre falls in the middle of that one point; 16384 samples fill
        // the order-14 window.
        push (analyzer, sine (pointCentreHz (tonePoint, c.numPoints), 16384));
        const auto display = settled (analyzer, c.numPoints);

        const float peak = *std::max_element (display.begin(), display.end());
        // The scan runs two points beyond the plateau on each side: inside it every point is
        // within 0.5 dB of the peak, outside at least 20 dB below it.
        for (int i = tonePoint - c.radius - 2; i <= tonePoint + c.radius + 2; ++i)
        {
            const bool inPlateau = std::abs (i - tonePoint) <= c.radius;
            if (inPlateau)
                EXPECT_NEAR (display[static_cast<size_t> (i)], peak, 0.5f) << "point " << i;
            else
                EXPECT_LT (display[static_cast<size_t> (i)], peak - 20.0f) << "point " << i;
        }
    }
}

TEST (SpectrumAnalyzer, LevelsRiseSeventyPercentPerTickAndFallByTheDecay)
{
    // The same noise 34 dB apart: every point steps by the same amount, up or down.
    const int n = 1 << 12, numPoints = 300;
    // Same seed, amplitudes 0.01 and 0.5: every point of the settled display differs by about 34
    // dB.
    const auto quiet = noise (n, 0.01f), loud = noise (n, 0.5f);

    struct Case { float decay; double fallPerTick; };
    for (const auto& c : { Case { fast, 0.45 }, Case { 0.8f, 0.2 }, Case { slow, 0.07 } })
    {
        SCOPED_TRACE (testing::Message() << "decay " << c.decay);
        SpectrumAnalyzer analyzer;
        analyzer.prepare (12, fs);
        push (analyzer, quiet);
        const auto low = settled (analyzer, numPoints, c.decay);
        push (analyzer, loud);
        // One tick after the loud block: the rise is 70 % whatever decay is passed.
        analyzer.computeSpectrum (numPoints, c.decay);
        const auto afterRise = analyzer.displayDb;
        // Settling on the loud block, the display starts its fall exactly at high.
        const auto high = settled (analyzer, numPoints, c.decay);

        std::vector<float> expectedRise, expectedFall1, expectedFall2;
        for (size_t i = 0; i < low.size(); ++i)
        {
            // Checks the 34 dB step actually reached each point, so the per-point fractions below
            // are meaningful.
            ASSERT_NEAR (high[i] - low[i], 34.0f, 1.0f);
            expectedRise.push_back (low[i] + 0.7f * (high[i] - low[i]));
            expectedFall1.push_back (high[i] - static_cast<float> (c.fallPerTick) * (high[i] - low[i]));
            // Two ticks of fall leave decay² of the distance: for 0.55 that is 0.3025, so the
            // level has fallen 1 − 0.3025 = 0.6975 of 34 dB, about 23.7 dB.
            expectedFall2.push_back (high[i] - static_cast<float> (1.0 - std::pow (1.0 - c.fallPerTick, 2.0)) * (high[i] - low[i]));
        }
        expectEachNear (afterRise, expectedRise, 1.0e-3f);

        // 4096 quiet samples fill the order-12 window again, replacing the loud block entirely.
        push (analyzer, quiet);
        analyzer.computeSpectrum (numPoints, c.decay);
        expectEachNear (analyzer.displayDb, expectedFall1, 1.0e-3f);
        analyzer.computeSpectrum (numPoints, c.decay);
        expectEachNear (analyzer.displayDb, expectedFall2, 1.0e-3f);
    }
}

// A display rate below the tick's takes several ticks' steps in one frame: after the same time,
// a rise or a fall has gone as far at every rate and speed.
TEST (SpectrumAnalyzer, EveryDisplayRateRisesAndFallsAtTheSamePaceInTime)
{
    const int n = 1 << 12, numPoints = 300;
    const auto quiet = noise (n, 0.01f), loud = noise (n, 0.5f);

    // Every combination of rate and speed within the analyzer's limits.
    for (int rate = 0; rate <= analyzer::kMaxRate; ++rate)
        for (int speed = 0; speed <= analyzer::kMaxSpeed; ++speed)
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << ", speed " << speed);
            SpectrumAnalyzer byTicks, byFrames;
            for (auto* a : { &byTicks, &byFrames })
            {
                a->prepare (12, fs);
                push (*a, quiet);
                // Both analyzers settle with the same fast decay, so they begin the comparison
                // with equal displays.
                settled (*a, numPoints);
            }

            // The loud step tests the rise, then the quiet step tests the fall from where the rise
            // left the display.
            for (const auto* step : { &loud, &quiet })
            {
                push (byTicks, *step);
                push (byFrames, *step);
                // By ticks: ticksPerFrame(rate) calls, each with the per-tick decay and rise.
                for (int tick = 0; tick < analyzer::ticksPerFrame (rate); ++tick)
                    byTicks.computeSpectrum (numPoints, analyzer::decay (speed), analyzer::kRisePerTick);
                // By frames: one call standing for the whole frame; to agree within 1e-3 it must
                // leave the per-tick decay raised to the number of ticks in the frame, and
                // likewise for the rise's remaining fraction.
                byFrames.computeSpectrum (numPoints, analyzer::frameDecay (speed, rate), analyzer::frameRise (rate));
                expectEachNear (byFrames.displayDb, byTicks.displayDb, 1.0e-3f);
            }
        }
    EXPECT_EQ (analyzer::framesPerSecond (0), 60);
    EXPECT_EQ (analyzer::framesPerSecond (1), 30);
    EXPECT_EQ (analyzer::framesPerSecond (2), 15);
    // Rates above 2 give the same 15 frames per second as rate 2.
    EXPECT_EQ (analyzer::framesPerSecond (7), 15) << "clamped";
}

TEST (SpectrumAnalyzer, DisplayStartsAfreshFromTheFloorWhenItsShapeChanges)
{
    // After each of these the next tick rises 70 % of the way from -140 dB to the analysed level.
    const auto signal = noise (1 << 13, 0.3f);
    struct Case { const char* what; int order; double rate; int numPoints; };
    for (const auto& c : { Case { "same configuration", 12, fs, 200 }, Case { "point count", 12, fs, 201 },
                           Case { "FFT order", 13, fs, 200 }, Case { "sample rate", 12, 44100.0, 200 } })
    {
        SCOPED_TRACE (c.what);
        SpectrumAnalyzer analyzer;
        // Every case starts from the same configuration, order 12 at fs with 200 points, settled
        // on the same noise.
        analyzer.prepare (12, fs);
        push (analyzer, signal);
        settled (analyzer, 200);

        // The same-configuration case repeats exactly the first prepare.
        analyzer.prepare (c.order, c.rate);
        push (analyzer, signal); // a new configuration empties the ring
        analyzer.computeSpectrum (c.numPoints, fast);
        const auto firstTick = analyzer.displayDb;
        const auto level = settled (analyzer, c.numPoints);

        // Only the same-configuration case counts as unchanged.
        const bool changed = c.order != 12 || c.rate != fs || c.numPoints != 200;
        for (size_t i = 0; i < level.size(); ++i)
            EXPECT_NEAR (firstTick[i], changed ? -140.0f + 0.7f * (level[i] + 140.0f) : level[i], 1.0e-3f) << "point " << i;
    }
}

TEST (SpectrumAnalyzer, PrepareWithinOneHertzKeepsTheRingAndTheDisplay)
{
    SpectrumAnalyzer analyzer;
    analyzer.prepare (11, fs);
    push (analyzer, sine (1000.0, 2048));
    const auto before = settled (analyzer, 100);

    // 0.9 Hz off is inside the one-hertz tolerance: the stored rate stays fs and displayDb is left
    // exactly as it was.
    analyzer.prepare (11, fs + 0.9);
    EXPECT_EQ (analyzer.getSampleRate(), fs);
    EXPECT_EQ (analyzer.displayDb, before);
    analyzer.computeSpectrum (100, fast);
    // The ring is kept too: the next tick on the same samples stays at the settled levels.
    expectEachNear (analyzer.displayDb, before, 1.0e-4f);
}

TEST (SpectrumAnalyzer, NothingHappensUnpreparedOrWithFewerThanTwoPoints)
{
    const auto signal = sine (1000.0, 4096);
    SpectrumAnalyzer unprepared;
    push (unprepared, signal);
    // Without prepare, push and computeSpectrum make no display and report no signal.
    unprepared.computeSpectrum (100, fast);
    EXPECT_TRUE (unprepared.displayDb.empty());
    EXPECT_FALSE (unprepared.hasSignal);

    SpectrumAnalyzer analyzer;
    analyzer.prepare (12, fs);
    push (analyzer, signal);
    // Fewer than two points, zero and negative counts included, produce no display even on a
    // prepared analyzer holding a loud sine.
    for (const int numPoints : { 1, 0, -5 })
    {
        analyzer.computeSpectrum (numPoints, fast);
        EXPECT_TRUE (analyzer.displayDb.empty());
        EXPECT_FALSE (analyzer.hasSignal);
    }
}

TEST (SpectrumAnalyzer, HasSignalWhenAnySampleOfTheWindowExceedsTheThreshold)
{
    struct Case { float sample; int position; bool expected; };
    // The cases place the threshold between 1e-6 (no signal) and 2e-6 (signal), either sign, at
    // either end of the 2048-sample window.
    for (const auto& c : { Case { 2.0e-6f, 0, true }, Case { -2.0e-6f, 2047, true }, Case { 1.0e-6f, 100, false },
                           Case { 0.0f, 0, false } })
    {
        SCOPED_TRACE (testing::Message() << c.sample << " at " << c.position);
        SpectrumAnalyzer analyzer;
        analyzer.prepare (11, fs);
        // 4096 samples of sine first, so the check proves hasSignal depends on the latest window
        // and not on samples overwritten by it.
        push (analyzer, sine (1000.0, 4096)); // earlier signal, then overwritten by a quiet window
        std::vector<float> window (2048, 0.0f);
        window[static_cast<size_t> (c.position)] = c.sample;
        push (analyzer, window);
        analyzer.computeSpectrum (100, fast);
        EXPECT_EQ (analyzer.hasSignal, c.expected);
    }
}

TEST (SpectrumAnalyzer, NonFiniteSamplesCountAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, +inf and -inf each in turn.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
    {
        SCOPED_TRACE (bad);
        auto dirty = sine (1000.0, 4096, 0.5f);
        auto clean = dirty;
        // Positions include the first and last of the 4096 samples, the window's edges.
        for (const size_t i : { 5, 1000, 3000, 4095 })
        {
            dirty[i] = bad;
            clean[i] = 0.0f;
        }

        SpectrumAnalyzer withBad, withSilence;
        for (auto* a : { &withBad, &withSilence })
            a->prepare (12, fs);
        push (withBad, dirty);
        push (withSilence, clean);
        for (int tick = 0; tick < 3; ++tick)
        {
            withBad.computeSpectrum (300, fast);
            withSilence.computeSpectrum (300, fast);
        }
        // Exact equality: a non-finite sample gives the same display as a zero in its place, on
        // every one of the three ticks.
        EXPECT_EQ (withBad.displayDb, withSilence.displayDb);
    }
}

TEST (SpectrumAnalyzer, AnOverflowingTransformLeavesNoLastingInfinity)
{
    // Finite samples near the float limit overflow the transform; the display falls back to the
    // floor instead of keeping an infinity that no decay would remove, and recovers afterwards.
    SpectrumAnalyzer analyzer, reference;
    for (auto* a : { &analyzer, &reference })
        a->prepare (11, fs);
    // 3e38 is finite but close to the largest float, so the transform's sums exceed it.
    push (analyzer, std::vector<float> (2048, 3.0e38f));
    for (int tick = 0; tick < 3; ++tick)
    {
        // The slow decay would keep any non-finite level on the display longest, so every tick is
        // checked.
        analyzer.computeSpectrum (200, slow);
        for (const float level : analyzer.displayDb)
            ASSERT_TRUE (std::isfinite (level));
    }

    const auto music = noise (2048, 0.2f);
    push (analyzer, music);
    push (reference, music);
    // After the overflow, a normal signal settles to what an analyzer that never saw it shows,
    // within 0.01 dB.
    expectEachNear (settled (analyzer, 200, fast), settled (reference, 200, fast), 1.0e-2f);
}
} // namespace
} // namespace velqor
