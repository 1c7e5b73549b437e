// The factory preset table against its published numbers, and the preset stepping rule.

#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>

#include <set>

namespace velqor
{
namespace
{
// One published preset: the two cut frequencies, both shelf gains, each bell's frequency and gain,
// and the output level.
struct PublishedRow
{
    const char* category;
    const char* name;
    double lowCutHz, lowShelfDb, lowBellHz, lowBellDb, highBellHz, highBellDb, highShelfDb, highCutHz, outputDb;
};

// Rows must be in the same order as getFactoryPresets, since the test matches them by index; there
// are 36 rows.
const PublishedRow kPublished[] {
    { "Drums", "Kick Weight", 25, 3, 300, -3, 3500, 2, -1, 19000, -2 },
    { "Drums", "Kick Definition", 30, 1, 450, -4, 4500, 3, 0, 19000, -2 },
    { "Drums", "Snare Body", 80, 2, 220, 2, 4000, 2, 0, 17000, -3 },
    { "Drums", "Snare Snap", 100, -1, 700, -2, 5000, 3, 1, 18000, -2 },
    { "Drums", "Hi-hat Silk", 400, -3, 3500, -2, 7500, -2, 2, 17000, -1 },
    { "Drums", "Drum Bus Glue", 25, 1, 350, -2, 3000, 1, 1, 19000, -1 },
    { "Bass", "Sub Foundation", 20, 3, 250, -2, 2000, -1, -3, 12000, -2 },
    { "Bass", "Bass Focus", 30, 1, 300, -3, 1200, 2, -1, 14000, -1 },
    { "Bass", "Bass Warmth", 25, 2, 600, 1, 2500, -2, -2, 11000, -2 },
    { "Bass", "Bass Presence", 30, 0, 250, -2, 1800, 3, 0, 16000, -2 },
    { "Bass", "Synth Bass Bite", 35, -1, 400, -2, 3000, 4, 1, 16000, -3 },
    { "Bass", "Low End Cleanup", 45, -2, 180, -2, 1500, 1, 0, 18000, 0 },
    { "Vocals", "Vocal Clarity", 80, -1, 300, -3, 3500, 2, 2, 19000, -2 },
    { "Vocals", "Vocal Warmth", 65, 1, 200, 2, 3500, -1, 0, 18000, -2 },
    { "Vocals", "Vocal Air", 90, -1, 450, -1, 6000, 1, 3, 20000, -2 },
    { "Vocals", "Vocal Mud Cut", 85, 0, 350, -4, 2500, 1, 1, 19000, -1 },
    { "Vocals", "Gentle Sibilance", 75, 0, 400, -1, 6500, -4, -1, 17000, 0 },
    { "Vocals", "Spoken Voice", 100, -1, 250, -2, 2800, 3, -1, 14000, -2 },
    { "Instruments", "Piano Balance", 45, 1, 300, -2, 2500, 1, 1, 19000, -1 },
    { "Instruments", "Acoustic Sparkle", 85, -1, 250, -2, 4000, 2, 2, 19000, -2 },
    { "Instruments", "Electric Guitar", 90, 0, 350, -2, 2800, 2, -2, 10000, -1 },
    { "Instruments", "Strings Silk", 60, 1, 500, -1, 3500, -2, 1, 18000, -1 },
    { "Instruments", "Synth Presence", 45, -1, 400, -2, 2400, 3, 1, 19000, -2 },
    { "Instruments", "Pad Warmth", 40, 2, 350, 1, 4500, -2, -2, 14000, -2 },
    { "Mix bus", "Gentle Smile", 20, 1, 400, -1, 3000, 0, 1, 20000, -1 },
    { "Mix bus", "Low Mid Space", 20, 0, 300, -1.5, 2500, 0.5, 0, 20000, 0 },
    { "Mix bus", "Warm Balance", 20, 1, 500, 0.5, 4000, -0.5, -1, 20000, -1 },
    { "Mix bus", "Air Lift", 20, 0, 300, -0.5, 3500, 0, 1.5, 20000, -1 },
    { "Mix bus", "Sub Control", 30, -1, 150, -1, 2500, 0, 0, 20000, 0 },
    { "Mix bus", "Dark Balance", 20, 0.5, 500, 0, 3500, -1, -2, 16000, 0 },
    { "Creative", "Telephone", 450, -3, 1000, 3, 2500, 2, -6, 3500, -3 },
    { "Creative", "Old Radio", 250, -2, 700, 4, 3200, -3, -5, 5000, -3 },
    { "Creative", "Underwater", 60, 3, 300, 2, 1800, -6, -12, 1800, -4 },
    { "Creative", "Tiny Speaker", 650, -6, 1300, 5, 2800, 2, -4, 5000, -4 },
    { "Creative", "Air Texture", 2500, -12, 4000, 2, 8500, 3, 6, 19000, -5 },
    { "Creative", "Dub Shadow", 80, 3, 350, -2, 2500, -4, -8, 4200, -3 },
};

struct ExpectedBand
{
    FilterShape shape;
    double freq, gain, q;
    bool used;
};

// Also checks what every preset band shares: switched on, 12 dB/oct and stereo placement.
void expectBand (const BandSettings& actual, const ExpectedBand& expected, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (actual.type, expected.shape);
    EXPECT_DOUBLE_EQ (actual.freq, expected.freq);
    EXPECT_DOUBLE_EQ (actual.gain, expected.gain);
    EXPECT_DOUBLE_EQ (actual.q, expected.q);
    EXPECT_EQ (actual.used, expected.used);
    EXPECT_TRUE (actual.on);
    EXPECT_EQ (actual.slopeDbPerOct, 12);
    EXPECT_EQ (actual.place, StereoPlacement::Stereo);
}
} // namespace

TEST (FactoryPresets, EveryEntryMatchesThePublishedTable)
{
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (std::size (kPublished), presets.size());
    // The flat bands give the frequencies that unused preset bands must keep.
    const auto flat = makeFlatBands();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& row = kPublished[i];
        const auto& preset = presets[i];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (preset.category, row.category);
        EXPECT_STREQ (preset.name, row.name);
        EXPECT_DOUBLE_EQ (preset.outputDb, row.outputDb);

        // Six bands in fixed order: low cut, low shelf at 100 Hz, low bell, high bell, high shelf
        // at 10 kHz, then high cut. Cuts and shelves use Q 0.707 and bells use 1.0. The cuts are
        // always in use, while the other bands count as used only with nonzero gain. For example,
        // Gentle Smile's high bell at 3000 Hz and 0 dB is unused.
        const ExpectedBand expected[] {
            { FilterShape::LowCut, row.lowCutHz, 0.0, 0.707, true },
            { FilterShape::LowShelf, 100.0, row.lowShelfDb, 0.707, row.lowShelfDb != 0.0 },
            { FilterShape::Bell, row.lowBellHz, row.lowBellDb, 1.0, row.lowBellDb != 0.0 },
            { FilterShape::Bell, row.highBellHz, row.highBellDb, 1.0, row.highBellDb != 0.0 },
            { FilterShape::HighShelf, 10000.0, row.highShelfDb, 0.707, row.highShelfDb != 0.0 },
            { FilterShape::HighCut, row.highCutHz, 0.0, 0.707, true },
        };
        for (size_t b = 0; b < std::size (expected); ++b)
            expectBand (preset.bands[b], expected[b], "band " + std::to_string (b));

        // Bands from the seventh on are unused bells with no gain, left at the flat frequencies.
        for (size_t b = std::size (expected); b < preset.bands.size(); ++b)
        {
            SCOPED_TRACE ("band " + std::to_string (b));
            EXPECT_FALSE (preset.bands[b].used);
            EXPECT_DOUBLE_EQ (preset.bands[b].freq, flat[b].freq);
            EXPECT_DOUBLE_EQ (preset.bands[b].gain, 0.0);
            EXPECT_EQ (preset.bands[b].type, FilterShape::Bell);
        }
    }
}

TEST (FactoryPresets, FlatHasNoBandInUseAtTheSpreadFrequencies)
{
    // The twelve expected flat frequencies, each matched to within 0.005 Hz.
    const double publishedHz[] { 39.16, 66.74, 113.74, 193.83, 330.31, 562.91, 959.30, 1634.80, 2785.98, 4747.78, 8091.03, 13788.47 };
    const auto flat = makeFlatBands();
    for (size_t b = 0; b < flat.size(); ++b)
    {
        SCOPED_TRACE ("band " + std::to_string (b));
        EXPECT_NEAR (flat[b].freq, publishedHz[b], 0.005);
        EXPECT_FALSE (flat[b].used);
        EXPECT_TRUE (flat[b].on);
        EXPECT_EQ (flat[b].type, FilterShape::Bell);
        // Exact comparisons, since these fields are set rather than computed.
        EXPECT_EQ (flat[b].gain, 0.0);
        EXPECT_EQ (flat[b].q, 0.707);
        EXPECT_EQ (flat[b].slopeDbPerOct, 12);
        EXPECT_EQ (flat[b].place, StereoPlacement::Stereo);
    }
}

TEST (PresetStepping, FlatSitsBetweenTheLastAndTheFirstPreset)
{
    struct Case { int current, previous, next; };
    // -1 stands for flat and 0 to 35 for the presets. Stepping back from flat gives 35, and
    // stepping forward from 35 gives flat.
    const Case cases[] { { -1, 35, 0 }, { 0, -1, 1 }, { 17, 16, 18 }, { 35, 34, -1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (previousPresetIndex (c.current), c.previous) << "from " << c.current;
        EXPECT_EQ (nextPresetIndex (c.current), c.next) << "from " << c.current;
    }
}

// Starting from flat, each direction must come back to flat after 37 settings, the 36 presets plus
// flat, with none repeated.
TEST (PresetStepping, EachDirectionVisitsAllThirtySevenSettingsOnce)
{
    for (const auto step : { &previousPresetIndex, &nextPresetIndex })
    {
        std::set<int> seen;
        int index = -1;
        do
        {
            // insert's second member is false when the index was already seen, which flags a
            // repeat.
            EXPECT_TRUE (seen.insert (index).second) << "visited twice: " << index;
            index = step (index);
        } while (index != -1 && seen.size() <= 40);
        EXPECT_EQ (seen.size(), 37u);
    }
}
} // namespace velqor
