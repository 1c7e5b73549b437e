// The arithmetic of a dynamic band, by tables.

#include "processor/DynamicGain.h"

#include <gtest/gtest.h>

#include <limits>

namespace velqor
{
TEST (DynamicGain, PowerOnTheDbScale)
{
    // Exact at powers of two and ten, within 1e-5 dB everywhere between, silence below 1e-12.
    for (double power = 1.1e-12; power < 1.0e12; power *= 1.37)
        EXPECT_NEAR (dynamics::powerDb (power), 10.0 * std::log10 (power), 1.0e-5) << power;
    struct Case
    {
        double power, db;
    };
    const Case cases[] { { 1.0, 0.0 }, { 0.5, -3.0103 }, { 0.01, -20.0 }, { 1.0e-12, -120.0 }, { 0.0, -120.0 }, { -1.0, -120.0 },
                         { std::numeric_limits<double>::quiet_NaN(), -120.0 }, { std::numeric_limits<double>::infinity(), 200.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (dynamics::powerDb (c.power), c.db, 1.0e-4) << c.power;
}

TEST (DynamicGain, TheKneeStartsAtTheThresholdAndEndsTwelveDbAbove)
{
    struct Case
    {
        double levelDb, thresholdDb, rangeDb, offsetDb;
    };
    const Case cases[] {
        { -60.0, -30.0, -12.0, 0.0 },  // well below
        { -30.0, -30.0, -12.0, 0.0 },  // at the threshold: not yet moving
        { -24.0, -30.0, -12.0, -6.0 }, // half way through the knee: half the range
        { -18.0, -30.0, -12.0, -12.0 }, // the knee's end
        { 0.0, -30.0, 9.0, 9.0 },       // well above, a boost
        { -27.0, -30.0, -8.0, -8.0 * 0.15625 }, // a quarter in: 3 x^2 - 2 x^3 of the range
    };
    for (const auto& c : cases)
        EXPECT_NEAR (dynamics::gainOffsetDb (c.levelDb, c.thresholdDb, c.rangeDb), c.offsetDb, 1e-12) << c.levelDb;
    EXPECT_EQ (dynamics::kneePosition (std::numeric_limits<double>::quiet_NaN(), -30.0), 0.0);
}

TEST (DynamicGain, HostileSettingsAreBoundedAndNaNTakesTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto bounded = dynamics::bounded ({ true, nan, 1.0e9, -5.0, nan, static_cast<DynamicSource> (9) });
    EXPECT_TRUE (bounded.on);
    EXPECT_EQ (bounded.thresholdDb, -30.0);
    EXPECT_EQ (bounded.rangeDb, 24.0);
    EXPECT_EQ (bounded.attackMs, 0.5);
    EXPECT_EQ (bounded.releaseMs, 150.0);
    EXPECT_EQ (bounded.source, DynamicSource::OwnRange);
}

TEST (DynamicGain, TheDetectorHearsTheBandsSide)
{
    struct Case
    {
        FilterShape shape, detector;
        int slope;
    };
    const Case cases[] { { FilterShape::Bell, FilterShape::BandPass, 12 }, { FilterShape::LowShelf, FilterShape::HighCut, 12 },
                         { FilterShape::HighShelf, FilterShape::LowCut, 12 }, { FilterShape::TiltShelf, FilterShape::LowCut, 12 } };
    for (const auto& c : cases)
    {
        const auto detector = dynamics::detectorBand (makeBand (c.shape, 1500.0, 5.0, 3.0));
        EXPECT_EQ (detector.type, c.detector);
        EXPECT_EQ (detector.freq, 1500.0);
        EXPECT_EQ (detector.slopeDbPerOct, c.slope);
        EXPECT_EQ (detector.q, c.shape == FilterShape::Bell ? 3.0 : 0.707);
    }
}
} // namespace velqor
