#pragma once

#include "processor/BandSettings.h"
#include "processor/ParameterLayout.h"

#include <array>

namespace velqor
{
// One factory preset: a complete picture of the twelve bands and the output gain.
struct FactoryPreset
{
    const char* category = "";
    const char* name = "";
    BandSnapshot bands {};
    double outputDb = 0.0;
};

inline constexpr int kNumFactoryPresets = 36;
inline constexpr int kPresetsPerCategory = 6;

// The factory presets, built on first use and shared by every instance in the module; read-only.
const std::array<FactoryPreset, kNumFactoryPresets>& getFactoryPresets();

// Stepping through the presets with Flat (-1) in the cycle: Flat, the 36 presets, Flat again.
int previousPresetIndex (int current) noexcept;
int nextPresetIndex (int current) noexcept;

// A band's plain parameter values (Hz, dB, Q, switches as 0/1, choice indices) in kBandSuffixes order.
BandValues bandParameterValues (const BandSettings& band) noexcept;
} // namespace velqor
