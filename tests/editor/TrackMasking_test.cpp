// Where another track masks this one: the strength per point and its fading.

#include "editor/TrackMasking.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velqor::tracks
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

// With the default floor of -60 dB, closeness of 6 dB and full loudness 48 dB above the floor
// (at -12 dB).
TEST (TrackMasking, StrengthPerPoint)
{
    struct Case { const char* what; float thisDb, otherDb, expected; };
    const Case cases[] = {
        { "equal and loud", -10.0f, -10.0f, 1.0f },
        { "equal at full loudness's edge", -12.0f, -12.0f, 1.0f },
        { "equal and moderate", -36.0f, -36.0f, 0.5f },
        { "equal just above the floor", -59.0f, -59.0f, 1.0f / 48.0f },
        { "other louder", -30.0f, -6.0f, 30.0f / 48.0f },
        { "other within the closeness", -5.0f, -8.0f, 0.5f },
        { "other at the closeness's edge", -10.0f, -16.0f, 0.0f },
        { "other far below", -10.0f, -40.0f, 0.0f },
        { "this far below the other", -40.0f, -10.0f, 20.0f / 48.0f },
        { "both below the floor", -70.0f, -65.0f, 0.0f },
        { "this below the floor", -61.0f, -10.0f, 0.0f },
        { "other below the floor", -10.0f, -61.0f, 0.0f },
        { "at the floor", -60.0f, -60.0f, 0.0f },
        { "this unreadable", nan, -10.0f, 0.0f },
        { "other unreadable", -10.0f, nan, 0.0f },
        { "other infinite", -10.0f, inf, 0.0f },
        { "far above full scale", 50.0f, 50.0f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (maskingStrength (c.thisDb, c.otherDb), c.expected, 1e-6f) << c.what;
}

// Over a whole summary: a low track and a high one that overlap in the middle mask each other
// there alone, and the strength never falls as the other track gets louder.
TEST (TrackMasking, PartialOverlapIsMarkedWhereBothAreLoud)
{
    constexpr int n = 8;
    const float bass[n] = { -6, -6, -10, -20, -70, -80, -90, -90 };
    const float guitar[n] = { -90, -75, -12, -18, -20, -10, -10, -62 };
    float strength[n];
    maskingStrengths (bass, guitar, strength, n);
    const float expected[n] = { 0, 0, 4.0f / 6, 1.0f * (40.0f / 48), 0, 0, 0, 0 };
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (strength[i], expected[i], 1e-6f) << i;

    for (const auto thisDb : { -50.0f, -20.0f, 0.0f })
    {
        float previous = 0.0f;
        for (float otherDb = -80.0f; otherDb <= 10.0f; otherDb += 0.5f)
        {
            const auto s = maskingStrength (thisDb, otherDb);
            EXPECT_GE (s, previous) << thisDb << " " << otherDb;
            EXPECT_LE (s, 1.0f);
            previous = s;
        }
    }
}

// Degenerate settings neither divide by zero nor mark everything.
TEST (TrackMasking, DegenerateSettingsStayInRange)
{
    for (const MaskingSettings settings : { MaskingSettings { -60.0f, 0.0f, 48.0f }, MaskingSettings { -60.0f, 6.0f, 0.0f },
                                            MaskingSettings { -60.0f, -5.0f, -5.0f } })
    {
        for (const auto otherDb : { -20.0f, -10.0f, 0.0f })
        {
            const auto s = maskingStrength (-10.0f, otherDb, settings);
            EXPECT_TRUE (s >= 0.0f && s <= 1.0f) << s;
        }
        EXPECT_EQ (maskingStrength (-10.0f, -20.0f, settings), 0.0f);
    }
}

TEST (TrackMasking, ShadingAppearsAtOnceAndFades)
{
    std::vector<float> shown { 0.0f, 1.0f, 0.5f, 0.05f, nan };
    const std::vector<float> strengths { 0.8f, 0.0f, 0.7f, 0.0f, 0.0f };
    fadeMasking (shown.data(), strengths.data(), 5, 2.0f, 0.1f); // fades 0.2 per tenth of a second
    const std::vector<float> expected { 0.8f, 0.8f, 0.7f, 0.0f, 0.0f };
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR (shown[i], expected[i], 1e-6f) << i;
}
} // namespace velqor::tracks
