#pragma once

#include "processor/EditorSettings.h"

#include <algorithm>
#include <array>

namespace velqor
{
// The analyser settings saved in the processor, turned into what the analysers run with. Values
// out of range (an older or damaged state) are clamped, never used as indices.
namespace analyzer
{
inline constexpr int kMaxMode = kMaxAnalyzerMode;
inline constexpr int kMaxResolution = kMaxAnalyzerResolution;
inline constexpr int kMaxSpeed = kMaxAnalyzerSpeed;

inline int fftOrder (int resolution) noexcept { return 11 + std::clamp (resolution, 0, kMaxResolution); }

// How much of the previous display level survives a tick while levels fall.
inline float decay (int speed) noexcept
{
    constexpr std::array<float, kMaxSpeed + 1> decays { 0.55f, 0.8f, 0.93f };
    return decays[static_cast<size_t> (std::clamp (speed, 0, kMaxSpeed))];
}

// One display point per two pixel columns of the plot, within the analyser's limits.
inline int displayPoints (float plotWidth) noexcept
{
    return std::clamp (static_cast<int> (plotWidth) / 2, 64, 1200);
}
} // namespace analyzer
} // namespace velqor
