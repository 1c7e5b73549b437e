#pragma once

#include "processor/BandSettings.h"

#include <array>

namespace velqor
{
// What the engine's smoothing has reached, read on the audio thread's side of a test: for what the
// sound alone cannot show.
struct EngineProbe
{
    BandSnapshot current, target;
    std::array<double, kNumBands> bandMix;
    std::array<int, kNumBands> sectionCount;
    std::array<bool, kNumBands> structurePending;
    double outputGain, outputGainTarget, wetMix, auditionMix, rampCoefficient;
};
} // namespace velqor
