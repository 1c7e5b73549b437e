// The host parameters are a public contract: hosts store automation and projects against these
// IDs, ranges and defaults. The expected values are written out here, not derived from the code.

#include "processor/EQProcessor.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// Selects which parameter class expectParameter casts to and which checks it runs on the range and
// the default.
enum class Kind { Float, Bool, Choice };

// One row of the written-out contract. The ID and display name are built from suffix and word for
// each band, so one row stands for twelve parameters.
struct Expected
{
    const char* suffix;
    const char* word;
    Kind kind;
    // Only Float rows use these; Bool and Choice rows leave them zero and expectParameter never
    // reads them.
    float start, end, interval, skew; // floats only
    const char* label;
    // Read at the hint computation in the first test: b3freq gets hint 1, b7freq gets 2, and
    // b3used gets 2 whatever its band.
    bool versionFollowsBand; // hint 1 for bands 1..6 and 2 above; otherwise always 2
    juce::StringArray choices;
    // For Choice rows this is an index, so slope's 1.0 means "12 dB/oct".
    float defaultValue; // plain value; frequencies come from kFlatFrequencies
};

// Default frequency of each band, indexed by band number. The freq row's own defaultValue of 0 is
// never used; these replace it.
const float kFlatFrequencies[] { 39.16f, 66.74f, 113.74f, 193.83f, 330.31f, 562.91f,
                                 959.30f, 1634.80f, 2785.98f, 4747.78f, 8091.03f, 13788.47f };

// Row p is the p-th of each band's eight host parameters, so band b's row p sits at host index b *
// 8 + p.
const std::vector<Expected>& bandTable()
{
    // Function-local static, built on the first call and shared by every later lookup in the
    // loops.
    static const std::vector<Expected> table {
        { "freq", "Frequency", Kind::Float, 20.0f, 20000.0f, 0.0f, 0.2299045f, "Hz", true, {}, 0.0f },
        { "gain", "Gain", Kind::Float, -24.0f, 24.0f, 0.01f, 1.0f, "dB", true, {}, 0.0f },
        { "q", "Q", Kind::Float, 0.1f, 40.0f, 0.0f, 0.1828047f, "", true, {}, 0.707f },
        { "on", "Enabled", Kind::Bool, 0, 0, 0, 0, "", true, {}, 1.0f },
        { "used", "In use", Kind::Bool, 0, 0, 0, 0, "", false, {}, 0.0f },
        { "type", "Shape", Kind::Choice, 0, 0, 0, 0, "", false,
          { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt Shelf" }, 0.0f },
        { "slope", "Slope", Kind::Choice, 0, 0, 0, 0, "", false,
          { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct" }, 1.0f },
        { "place", "Stereo placement", Kind::Choice, 0, 0, 0, 0, "", false, { "Stereo", "Mid", "Side", "Left", "Right" }, 0.0f },
    };
    return table;
}

// The dynamic part of each band, appended after "bypass" with version hint 3.
const std::vector<Expected>& dynamicTable()
{
    // Row p of band b sits at host index 98 + b * 6 + p.
    static const std::vector<Expected> table {
        { "dyn", "Dynamic", Kind::Bool, 0, 0, 0, 0, "", false, {}, 0.0f },
        { "thresh", "Threshold", Kind::Float, -80.0f, 0.0f, 0.01f, 1.0f, "dB", false, {}, -30.0f },
        { "range", "Range", Kind::Float, -24.0f, 24.0f, 0.01f, 1.0f, "dB", false, {}, -6.0f },
        { "attack", "Attack", Kind::Float, 0.5f, 500.0f, 0.01f, 0.1749349f, "ms", false, {}, 10.0f },
        { "release", "Release", Kind::Float, 5.0f, 5000.0f, 0.1f, 0.1958342f, "ms", false, {}, 150.0f },
        { "detector", "Detector", Kind::Choice, 0, 0, 0, 0, "", false, { "Own range", "Whole input", "Side-chain" }, 0.0f },
    };
    return table;
}

// Checks one host parameter against a row. The default and version hint come in separately because
// they vary with the band.
void expectParameter (const juce::AudioProcessorParameter* parameter, const juce::String& id, const juce::String& name,
                      const Expected& e, float defaultValue, int versionHint)
{
    // Every failure reported below carries the ID, so the failing band and parameter can be read
    // from the test output.
    SCOPED_TRACE (id.toStdString());
    // ASSERT_NE returns from this function on failure, so nothing below dereferences a null
    // pointer.
    auto* withId = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
    ASSERT_NE (withId, nullptr);
    EXPECT_EQ (withId->getParameterID(), id);
    EXPECT_EQ (withId->getName (100), name);
    EXPECT_EQ (withId->getLabel(), e.label);
    EXPECT_EQ (withId->getVersionHint(), versionHint);
    EXPECT_TRUE (withId->isAutomatable());
    EXPECT_FALSE (withId->isMetaParameter());
    EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter);

    const auto& range = withId->getNormalisableRange();
    // The default is stored normalised; converting it through the range gives the plain value,
    // e.g. normalised 0.5 over -24..24 dB gives 0 dB.
    const float plainDefault = range.convertFrom0to1 (withId->getDefaultValue());

    switch (e.kind)
    {
        case Kind::Float:
            ASSERT_NE (dynamic_cast<const juce::AudioParameterFloat*> (parameter), nullptr);
            EXPECT_FLOAT_EQ (range.start, e.start);
            EXPECT_FLOAT_EQ (range.end, e.end);
            EXPECT_FLOAT_EQ (range.interval, e.interval);
            // Skew is compared within a tolerance rather than exactly, since it is a computed
            // float.
            EXPECT_NEAR (range.skew, e.skew, 1e-6f);
            EXPECT_FALSE (range.symmetricSkew);
            // Absolute tolerance of 0.006, which is tight even for a 13788.47 Hz default.
            EXPECT_NEAR (plainDefault, defaultValue, 0.006f);
            break;
        case Kind::Bool:
            ASSERT_NE (dynamic_cast<const juce::AudioParameterBool*> (parameter), nullptr);
            // Compared without conversion: a bool's normalised default 0 or 1 is its plain value.
            EXPECT_EQ (withId->getDefaultValue(), defaultValue);
            break;
        case Kind::Choice:
        {
            auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices, e.choices);
            // Compared as a rounded index, so a normalised default that converts to 0.9999 still
            // counts as index 1.
            EXPECT_EQ (juce::roundToInt (plainDefault), juce::roundToInt (defaultValue));
            break;
        }
    }
}
} // namespace

TEST (ParameterLayout, EveryParameterInOrderWithItsContract)
{
    EQProcessor processor;
    const auto& parameters = processor.getParameters();
    // 170 = 12 bands × 8 + output + bypass + 12 bands × 6 dynamic parameters.
    ASSERT_EQ (parameters.size(), 170);

    for (int b = 0; b < 12; ++b)
    {
        for (int p = 0; p < 8; ++p)
        {
            const auto& e = bandTable()[static_cast<size_t> (p)];
            // IDs count bands from 0 and names from 1: band 0's first row gives "b0freq" and "Band
            // 1 Frequency".
            const auto id = "b" + juce::String (b) + e.suffix;
            const auto name = "Band " + juce::String (b + 1) + " " + e.word;
            const float defaultValue = p == 0 ? kFlatFrequencies[b] : e.defaultValue;
            // && binds tighter than ?:, so this reads (versionFollowsBand && b < 6) ? 1 : 2.
            const int hint = e.versionFollowsBand && b < 6 ? 1 : 2;
            expectParameter (parameters[b * 8 + p], id, name, e, defaultValue, hint);
        }
    }

    // Suffix and word stay empty because the ID and name are passed in directly. The hint flag is
    // unused because the hint is passed explicitly.
    const Expected output { "", "", Kind::Float, -24.0f, 12.0f, 0.01f, 1.0f, "", true, {}, 0.0f };
    const Expected bypass { "", "", Kind::Bool, 0, 0, 0, 0, "", true, {}, 0.0f };
    expectParameter (parameters[96], "output", "Output", output, 0.0f, 1);
    expectParameter (parameters[97], "bypass", "Bypass", bypass, 0.0f, 1);

    for (int b = 0; b < 12; ++b)
    {
        for (int p = 0; p < 6; ++p)
        {
            const auto& e = dynamicTable()[static_cast<size_t> (p)];
            const auto id = "b" + juce::String (b) + e.suffix;
            const auto name = "Band " + juce::String (b + 1) + " " + e.word;
            expectParameter (parameters[98 + b * 6 + p], id, name, e, e.defaultValue, 3);
        }
    }
}

// Host indices and band parameters map both ways, with the dynamic six after "output" and "bypass".
TEST (ParameterLayout, HostIndicesOfBandParameters)
{
    struct Case
    {
        int band;
        BandParam parameter;
        int index;
    };
    // Covers both ends of each block, and the step from band 0's detector at 103 to band 1's
    // dynamic switch at 104.
    const Case cases[] { { 0, BandParam::freq, 0 },        { 0, BandParam::place, 7 },      { 11, BandParam::place, 95 },
                         { 0, BandParam::dynamic, 98 },    { 0, BandParam::detector, 103 }, { 1, BandParam::dynamic, 104 },
                         { 11, BandParam::detector, 169 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (hostParameterIndex (c.band, c.parameter), c.index);
        int band = -1;
        // Value-initialised, and read only after bandParameterAt has reported success.
        BandParam parameter {};
        ASSERT_TRUE (bandParameterAt (c.index, band, parameter)) << c.index;
        EXPECT_EQ (band, c.band);
        EXPECT_EQ (parameter, c.parameter);
    }

    // -1 and 170 lie outside the host list; 96 and 97 are output and bypass, which belong to no
    // band.
    for (const int notABand : { -1, 96, 97, 170 })
    {
        int band = -1;
        BandParam parameter {};
        EXPECT_FALSE (bandParameterAt (notABand, band, parameter)) << notABand;
    }
}

TEST (ParameterLayout, HostTextsAreTheFrameworkDefaults)
{
    EQProcessor processor;
    auto* shape = processor.parameterState().getParameter ("b3type");
    auto* on = processor.parameterState().getParameter ("b3on");
    auto* gain = processor.parameterState().getParameter ("b3gain");
    // Index 7 is the last choice; it is converted to normalised form because getText takes a
    // normalised value.
    EXPECT_EQ (shape->getText (shape->convertTo0to1 (7.0f), 100), "Tilt Shelf");
    EXPECT_EQ (on->getText (0.0f, 100), "Off");
    // A -6.5 dB gain is shown with two decimals.
    EXPECT_EQ (gain->getText (gain->convertTo0to1 (-6.5f), 100), "-6.50");
}
} // namespace velqor
