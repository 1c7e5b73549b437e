#pragma once

#include "processor/EditorSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velqor
{
// The analyser settings saved in the processor, turned into what the analysers run with. Values
// out of range (an older or damaged state) are clamped, never used as indices.
namespace analyzer
{
inline constexpr int kMaxMode = kMaxAnalyzerMode;
inline constexpr int kMaxResolution = kMaxAnalyzerResolution;
inline constexpr int kMaxSpeed = kMaxAnalyzerSpeed;
inline constexpr int kMaxRate = kMaxAnalyzerRate;

// The editor's refresh tick; the spectrum takes a frame on every tick, every second or every fourth.
inline constexpr int kTickHz = 60;
inline int ticksPerFrame (int rate) noexcept { return 1 << std::clamp (rate, 0, kMaxRate); }
inline int framesPerSecond (int rate) noexcept { return kTickHz / ticksPerFrame (rate); }

// How much of the way to a higher level the display rises in one tick.
inline constexpr float kRisePerTick = 0.7f;

inline int fftOrder (int resolution) noexcept { return 11 + std::clamp (resolution, 0, kMaxResolution); }

// How much of the previous display level survives a tick while levels fall.
inline float decay (int speed) noexcept
{
    constexpr std::array<float, kMaxSpeed + 1> decays { 0.55f, 0.8f, 0.93f };
    return decays[static_cast<size_t> (std::clamp (speed, 0, kMaxSpeed))];
}

// A frame that stands for several ticks takes as many ticks' steps at once, so that the spectrum
// rises and falls at the same pace in time at every rate.
inline float frameDecay (int speed, int rate) noexcept { return std::pow (decay (speed), static_cast<float> (ticksPerFrame (rate))); }
inline float frameRise (int rate) noexcept { return 1.0f - std::pow (1.0f - kRisePerTick, static_cast<float> (ticksPerFrame (rate))); }

// The analyser's levels lean up by this much per decade, pivoting at 1 kHz, so that a mix's usual
// fall towards the highs reads roughly flat.
inline constexpr double kTiltDbPerDecade = 4.5;
inline float tiltDb (double hz) noexcept { return static_cast<float> (kTiltDbPerDecade * std::log10 (hz / 1000.0)); }

// One display point per two pixel columns of the plot, within the analyser's limits.
inline int displayPoints (float plotWidth) noexcept
{
    return std::clamp (static_cast<int> (plotWidth) / 2, 64, 1200);
}
} // namespace analyzer
} // namespace velqor
