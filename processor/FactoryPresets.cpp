/*
 * Builds the 36 factory presets once from a table of rows. Each row fills bands 0 to 5 with a low
 * cut, a low shelf, two bells, a high shelf and a high cut, and takes its category from its place
 * in the table. The cycle functions step through indices with -1 standing for Flat.
 * bandParameterValues turns one band into plain parameter values.
 */
#include "processor/FactoryPresets.h"

#include <algorithm>

namespace velqor
{
namespace
{
// The nine numbers that make a preset out of the common template of bands 0..5.
struct PresetRow
{
    const char* name;
    // Rows fill these fields in order. In the first row that gives a low cut at 25 Hz, low shelf
    // +3 dB, a bell at 300 Hz -3 dB, a bell at 3500 Hz +2 dB, high shelf -1 dB, high cut at 19000
    // Hz and output -2 dB.
    double lowCutHz, lowShelfDb, lowBellHz, lowBellDb, highBellHz, highBellDb, highShelfDb, highCutHz, outputDb;
};

// There are 36 / 6 = 6 categories, each naming six consecutive rows, so the rows must stay grouped
// in this order.
constexpr std::array<const char*, kNumFactoryPresets / kPresetsPerCategory> kCategories {
    "Drums", "Bass", "Vocals", "Instruments", "Mix bus", "Creative"
};

// A row beyond kNumFactoryPresets does not compile.
constexpr std::array<PresetRow, kNumFactoryPresets> kPresetRows { {
    { "Kick Weight",      25,   3,   300,  -3,   3500,  2,   -1, 19000, -2 },
    { "Kick Definition",  30,   1,   450,  -4,   4500,  3,    0, 19000, -2 },
    { "Snare Body",       80,   2,   220,   2,   4000,  2,    0, 17000, -3 },
    { "Snare Snap",       100, -1,   700,  -2,   5000,  3,    1, 18000, -2 },
    { "Hi-hat Silk",      400, -3,   3500, -2,   7500, -2,    2, 17000, -1 },
    { "Drum Bus Glue",    25,   1,   350,  -2,   3000,  1,    1, 19000, -1 },
    { "Sub Foundation",   20,   3,   250,  -2,   2000, -1,   -3, 12000, -2 },
    { "Bass Focus",       30,   1,   300,  -3,   1200,  2,   -1, 14000, -1 },
    { "Bass Warmth",      25,   2,   600,   1,   2500, -2,   -2, 11000, -2 },
    { "Bass Presence",    30,   0,   250,  -2,   1800,  3,    0, 16000, -2 },
    { "Synth Bass Bite",  35,  -1,   400,  -2,   3000,  4,    1, 16000, -3 },
    { "Low End Cleanup",  45,  -2,   180,  -2,   1500,  1,    0, 18000,  0 },
    { "Vocal Clarity",    80,  -1,   300,  -3,   3500,  2,    2, 19000, -2 },
    { "Vocal Warmth",     65,   1,   200,   2,   3500, -1,    0, 18000, -2 },
    { "Vocal Air",        90,  -1,   450,  -1,   6000,  1,    3, 20000, -2 },
    { "Vocal Mud Cut",    85,   0,   350,  -4,   2500,  1,    1, 19000, -1 },
    { "Gentle Sibilance", 75,   0,   400,  -1,   6500, -4,   -1, 17000,  0 },
    { "Spoken Voice",     100, -1,   250,  -2,   2800,  3,   -1, 14000, -2 },
    { "Piano Balance",    45,   1,   300,  -2,   2500,  1,    1, 19000, -1 },
    { "Acoustic Sparkle", 85,  -1,   250,  -2,   4000,  2,    2, 19000, -2 },
    { "Electric Guitar",  90,   0,   350,  -2,   2800,  2,   -2, 10000, -1 },
    { "Strings Silk",     60,   1,   500,  -1,   3500, -2,    1, 18000, -1 },
    { "Synth Presence",   45,  -1,   400,  -2,   2400,  3,    1, 19000, -2 },
    { "Pad Warmth",       40,   2,   350,   1,   4500, -2,   -2, 14000, -2 },
    { "Gentle Smile",     20,   1,   400,  -1,   3000,  0,    1, 20000, -1 },
    { "Low Mid Space",    20,   0,   300,  -1.5, 2500,  0.5,  0, 20000,  0 },
    { "Warm Balance",     20,   1,   500,   0.5, 4000, -0.5, -1, 20000, -1 },
    { "Air Lift",         20,   0,   300,  -0.5, 3500,  0,    1.5, 20000, -1 },
    { "Sub Control",      30,  -1,   150,  -1,   2500,  0,    0, 20000,  0 },
    { "Dark Balance",     20,   0.5, 500,   0,   3500, -1,   -2, 16000,  0 },
    { "Telephone",        450, -3,   1000,  3,   2500,  2,   -6,  3500, -3 },
    { "Old Radio",        250, -2,   700,   4,   3200, -3,   -5,  5000, -3 },
    { "Underwater",       60,   3,   300,   2,   1800, -6,  -12,  1800, -4 },
    { "Tiny Speaker",     650, -6,   1300,  5,   2800,  2,   -4,  5000, -4 },
    { "Air Texture",      2500, -12, 4000,  2,   8500,  3,    6, 19000, -5 },
    { "Dub Shadow",       80,   3,   350,  -2,   2500, -4,   -8,  4200, -3 },
} };

// index must be below kNumFactoryPresets, because std::array's operator[] does not check it.
FactoryPreset buildPreset (size_t index)
{
    const auto& row = kPresetRows[index];
    // Only bands 0 to 5 are set here; the rest stay as makeFlatBands gives them.
    auto bands = makeFlatBands();
    bands[0] = makeBand (FilterShape::LowCut, row.lowCutHz, 0.0, 0.707);
    // The shelves sit at a fixed 100 Hz and 10 kHz, and the bells at Q 1. Only the gains and the
    // bell frequencies come from the row.
    bands[1] = makeBand (FilterShape::LowShelf, 100.0, row.lowShelfDb, 0.707);
    bands[2] = makeBand (FilterShape::Bell, row.lowBellHz, row.lowBellDb, 1.0);
    bands[3] = makeBand (FilterShape::Bell, row.highBellHz, row.highBellDb, 1.0);
    bands[4] = makeBand (FilterShape::HighShelf, 10000.0, row.highShelfDb, 0.707);
    // The loop below sets used for bands 1 to 4 only, so the cuts keep what makeBand gives them.
    // In "Gentle Smile" the high bell has 0 dB and is left unused.
    bands[5] = makeBand (FilterShape::HighCut, row.highCutHz, 0.0, 0.707);

    // A shelf or bell without gain does nothing, so it stays out of use but keeps its settings.
    for (size_t b = 1; b <= 4; ++b)
        bands[b].used = bands[b].gain != 0.0;

    // The category is index / 6: "Vocal Air" at index 14 gives 2, which is "Vocals".
    return { kCategories[index / kPresetsPerCategory], row.name, bands, row.outputDb };
}
} // namespace

const std::array<FactoryPreset, kNumFactoryPresets>& getFactoryPresets()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // call at once.
    static const auto table = [] {
        std::array<FactoryPreset, kNumFactoryPresets> presets;
        for (size_t i = 0; i < presets.size(); ++i)
            presets[i] = buildPreset (i);
        return presets;
    }();
    return table;
}

int previousPresetIndex (int current) noexcept
{
    // Out-of-range input is clamped first: 100 becomes 35 and steps back to 34. Flat (-1) wraps to
    // 35, and 0 steps back to Flat.
    const int index = std::clamp (current, -1, kNumFactoryPresets - 1);
    return index > -1 ? index - 1 : kNumFactoryPresets - 1;
}

int nextPresetIndex (int current) noexcept
{
    // 35 wraps to Flat (-1), and Flat steps to 0. An input of -5 clamps to Flat and then steps to
    // 0.
    const int index = std::clamp (current, -1, kNumFactoryPresets - 1);
    return index < kNumFactoryPresets - 1 ? index + 1 : -1;
}

BandValues bandParameterValues (const BandSettings& band) noexcept
{
    // The array is value-initialised, so any slot not assigned below stays 0.
    BandValues values {};
    values[paramIndex (BandParam::freq)] = static_cast<float> (band.freq);
    values[paramIndex (BandParam::gain)] = static_cast<float> (band.gain);
    values[paramIndex (BandParam::q)] = static_cast<float> (band.q);
    values[paramIndex (BandParam::on)] = band.on ? 1.0f : 0.0f;
    values[paramIndex (BandParam::used)] = band.used ? 1.0f : 0.0f;
    values[paramIndex (BandParam::type)] = static_cast<float> (band.type);
    // The slope goes out as its choice index from slopeChoiceIndex, not in dB per octave.
    values[paramIndex (BandParam::slope)] = static_cast<float> (slopeChoiceIndex (band.slopeDbPerOct));
    values[paramIndex (BandParam::place)] = static_cast<float> (band.place);
    values[paramIndex (BandParam::dynamic)] = band.dynamic.on ? 1.0f : 0.0f;
    values[paramIndex (BandParam::threshold)] = static_cast<float> (band.dynamic.thresholdDb);
    values[paramIndex (BandParam::range)] = static_cast<float> (band.dynamic.rangeDb);
    values[paramIndex (BandParam::attack)] = static_cast<float> (band.dynamic.attackMs);
    values[paramIndex (BandParam::release)] = static_cast<float> (band.dynamic.releaseMs);
    values[paramIndex (BandParam::detector)] = static_cast<float> (band.dynamic.source);
    return values;
}
} // namespace velqor
