// The spectrum summary an instance publishes: log-spaced levels from FFT magnitudes, and the
// rise-at-once, fall-slowly hold.

#include "processor/TrackSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velqor::tracks
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The summary point whose centre is nearest to frequencyHz.
int nearestPoint (double frequencyHz, int numPoints)
{
    int best = 0;
    for (int i = 1; i < numPoints; ++i)
        if (std::abs (std::log (summaryFrequencyHz (i, numPoints) / frequencyHz))
            < std::abs (std::log (summaryFrequencyHz (best, numPoints) / frequencyHz)))
            best = i;
    return best;
}

std::vector<float> summarise (const std::vector<float>& magnitudes, double binWidthHz, int numPoints = kSummaryBins)
{
    std::vector<float> out (static_cast<size_t> (numPoints), 12345.0f);
    summariseSpectrum (magnitudes.data(), static_cast<int> (magnitudes.size()), binWidthHz, out.data(), numPoints);
    return out;
}
} // namespace

TEST (TrackSummary, PointsSpanTheGraphsAxisInEqualRatios)
{
    EXPECT_DOUBLE_EQ (summaryFrequencyHz (0, kSummaryBins), 20.0);
    EXPECT_NEAR (summaryFrequencyHz (kSummaryBins - 1, kSummaryBins), 20000.0, 1e-9);
    const auto ratio = summaryFrequencyHz (1, kSummaryBins) / summaryFrequencyHz (0, kSummaryBins);
    EXPECT_NEAR (summaryFrequencyHz (200, kSummaryBins) / summaryFrequencyHz (199, kSummaryBins), ratio, 1e-12);
}

// A lone full-scale bin reads 0 dB at the point over it wherever it sits: low, where points are
// narrower than a bin, and high, where a point spans many bins and must not average it away.
// Its neighbours, more than a bin away low down, read silence or the interpolation's slope.
TEST (TrackSummary, ALoneBinReadsItsLevelWhereverItSits)
{
    constexpr double sampleRate = 48000.0;
    constexpr int fftSize = 4096;
    constexpr double binWidth = sampleRate / fftSize; // 11.7 Hz
    for (const int bin : { 4, 85, 1280 })             // 47 Hz, 996 Hz, 15 kHz
    {
        SCOPED_TRACE (bin);
        std::vector<float> magnitudes (fftSize / 2 + 1, 0.0f);
        magnitudes[static_cast<size_t> (bin)] = 1.0f;
        const auto levels = summarise (magnitudes, binWidth);

        const auto peak = nearestPoint (bin * binWidth, kSummaryBins);
        EXPECT_NEAR (levels[static_cast<size_t> (peak)], 0.0f, 1.0f);
        int loud = 0;
        for (const auto level : levels)
        {
            EXPECT_TRUE (std::isfinite (level));
            loud += level > -20.0f ? 1 : 0;
        }
        // High up the bin shows at one or two points; at 47 Hz the interpolation's slopes reach a
        // bin (11.7 Hz) to either side, some sixteen points 2.7 % apart.
        EXPECT_GE (loud, 1);
        EXPECT_LE (loud, bin == 4 ? 18 : 2);
        EXPECT_EQ (levels.front(), kSilenceDb);
        EXPECT_EQ (levels.back(), kSilenceDb);
    }
}

// Between bins, low down, the magnitude is interpolated linearly: on a ramp of magnitudes the
// level follows the ramp at the point's own frequency, not the nearest bin's.
TEST (TrackSummary, NarrowPointsInterpolateBetweenBins)
{
    constexpr double binWidth = 48000.0 / 1024; // 46.9 Hz: every point below ~2 kHz is narrower
    std::vector<float> magnitudes (513);
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = static_cast<float> (k) * 0.001f;
    const auto levels = summarise (magnitudes, binWidth);
    for (const int point : { 0, 20, 40, 60 })
    {
        const auto expected = 20.0 * std::log10 (summaryFrequencyHz (point, kSummaryBins) / binWidth * 0.001);
        EXPECT_NEAR (levels[static_cast<size_t> (point)], expected, 0.01) << point;
    }
}

// Whatever the input holds, the summary is finite: unreadable magnitudes and frequencies past the
// last bin read silence.
TEST (TrackSummary, BadInputReadsSilence)
{
    std::vector<float> magnitudes (513, 0.5f);
    // Apart enough that every point's band also holds a readable bin.
    magnitudes[100] = nan;
    magnitudes[200] = inf;
    magnitudes[300] = -inf;
    magnitudes[400] = -0.5f; // a negative magnitude counts as its size
    const auto levels = summarise (magnitudes, 16000.0 / 1024);
    const auto nyquistPoint = nearestPoint (8000.0, kSummaryBins);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (levels[i])) << i;
        if (static_cast<int> (i) < nyquistPoint - 1)
        {
            EXPECT_NEAR (levels[i], -6.02f, 0.01f) << i;
        }
        else if (static_cast<int> (i) > nyquistPoint + 1)
        {
            EXPECT_EQ (levels[i], kSilenceDb) << i;
        }
    }

    struct Degenerate { const char* what; const float* magnitudes; int numBins; double binWidth; };
    const Degenerate cases[] = {
        { "no magnitudes", nullptr, 513, 10.0 },
        { "no bins", magnitudes.data(), 0, 10.0 },
        { "zero bin width", magnitudes.data(), 513, 0.0 },
        { "NaN bin width", magnitudes.data(), 513, std::nan ("") },
        { "infinite bin width", magnitudes.data(), 513, HUGE_VAL },
    };
    for (const auto& c : cases)
    {
        std::vector<float> out (kSummaryBins, 1.0f);
        summariseSpectrum (c.magnitudes, c.numBins, c.binWidth, out.data(), kSummaryBins);
        for (const auto level : out)
            ASSERT_EQ (level, kSilenceDb) << c.what;
    }
}

TEST (TrackSummary, HeldLevelsRiseAtOnceAndFallAtTheRate)
{
    struct Case { const char* what; float held, incoming, expected; };
    // 60 dB per second over 0.1 s: a fall of 6 dB.
    const Case cases[] = {
        { "rises at once", -40.0f, -10.0f, -10.0f },
        { "falls by the rate", -10.0f, -40.0f, -16.0f },
        { "stops at the incoming level", -10.0f, -13.0f, -13.0f },
        { "steady", -20.0f, -20.0f, -20.0f },
        { "unreadable incoming counts as the floor", -10.0f, nan, -16.0f },
        { "unreadable held starts from the floor", nan, -50.0f, -50.0f },
        { "both unreadable", inf, -inf, -140.0f },
    };
    for (const auto& c : cases)
    {
        auto held = c.held;
        riseAtOnceFallSlowly (&held, &c.incoming, 1, 60.0f, 0.1f, kSilenceDb);
        EXPECT_EQ (held, c.expected) << c.what;
    }

    // A bad step falls nothing rather than everything.
    for (const auto seconds : { nan, inf, -1.0f })
    {
        float held = -10.0f;
        const float incoming = -40.0f;
        riseAtOnceFallSlowly (&held, &incoming, 1, 60.0f, seconds, kSilenceDb);
        EXPECT_EQ (held, -10.0f) << seconds;
    }
}
} // namespace velqor::tracks
