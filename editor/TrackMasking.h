#pragma once

#include "processor/TrackSummary.h"

#include <algorithm>
#include <cmath>

// Where another track fights this one for the same frequencies, point by point on the two tracks'
// summaries: a strength from 0 (no conflict) to 1 for the graph's shading.
namespace velqor::tracks
{
struct MaskingSettings
{
    float floorDb = -60.0f;     // either track below this: nothing to fight over
    float closenessDb = 6.0f;   // the other starts to count this far below this track's level
    float loudRangeDb = 48.0f;  // the quieter of the two reaches full strength this far above the floor
};

// One point: how close the other comes to this track's level (0 at closenessDb below it, 1 at
// its level and above), times how loud the quieter of the two is above the floor.
inline float maskingStrength (float thisDb, float otherDb, const MaskingSettings& settings = {}) noexcept
{
    if (! std::isfinite (thisDb) || ! std::isfinite (otherDb) || thisDb < settings.floorDb || otherDb < settings.floorDb)
        return 0.0f;
    const auto closeness = std::max (settings.closenessDb, 1.0e-3f);
    const auto nearness = std::clamp ((otherDb - thisDb + closeness) / closeness, 0.0f, 1.0f);
    const auto loudness = std::clamp ((std::min (thisDb, otherDb) - settings.floorDb) / std::max (settings.loudRangeDb, 1.0e-3f), 0.0f, 1.0f);
    return nearness * loudness;
}

inline void maskingStrengths (const float* thisDb, const float* otherDb, float* out, int count,
                              const MaskingSettings& settings = {}) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = maskingStrength (thisDb[i], otherDb[i], settings);
}

// The shading shown: a strength appears at once and fades at fadePerSecond (full strength per
// second), so that a conflict flickering from one spectrum to the next reads as steady.
inline void fadeMasking (float* shown, const float* strengths, int count, float fadePerSecond, float seconds) noexcept
{
    riseAtOnceFallSlowly (shown, strengths, count, fadePerSecond, seconds, 0.0f);
}
} // namespace velqor::tracks
