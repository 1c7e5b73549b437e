// A/B: switching between two complete settings, copying one onto the other, and both kept in the
// saved state, which states from before the comparison also load into.

#include "processor/ParameterLayout.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velqor
{
namespace
{
using Values = std::map<juce::String, std::pair<float, float>>;

// The first normalised value from `start` up whose plain value the skewed range does not take
// there and back unchanged: a value a drag can leave, which a careless restore moves. Between
// 0.2 and 0.35 about one value in ten is such a value for the frequency and Q ranges.
float valueThatDrifts (const juce::RangedAudioParameter& parameter, float start)
{
    float n = start;
    for (int step = 0; step < 100000; ++step, n = std::nextafter (n, 2.0f))
        if (const float held = parameter.convertFrom0to1 (n); parameter.convertFrom0to1 (parameter.convertTo0to1 (held)) != held)
            return n;
    ADD_FAILURE() << "no drifting value above " << start;
    return start;
}

// Every parameter but bypass at a value a drag could leave; on the unstepped skewed ranges, one that drifts.
void scatterValues (EQProcessor& processor, juce::int64 seed)
{
    juce::Random random (seed);
    for (auto* p : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        // A range with a step snaps every value onto it, so only the unstepped skewed ones can drift.
        const bool skewed = ranged.getNormalisableRange().skew != 1.0f && ranged.getNormalisableRange().interval == 0.0f;
        const float value = skewed ? valueThatDrifts (ranged, 0.2f + 0.15f * random.nextFloat()) : random.nextFloat();
        if (p != processor.getBypassParameter())
            p->setValueNotifyingHost (value);
    }
}

void presetWithEdit (EQProcessor& processor, int preset)
{
    processor.applyPreset (preset);
    processor.setBandParameter (2, BandParam::gain, -7.25f);
    processor.setBandParameter (9, BandParam::used, 1.0f);
}

// The values with bypass left out: it belongs to neither setting.
Values withoutBypass (Values values)
{
    values.erase ("bypass");
    return values;
}
} // namespace

TEST (Comparison, SwitchingLoadsTheOtherSettingAndSwitchingBackRestoresEveryValueExactly)
{
    struct Case
    {
        const char* name;
        std::function<void (EQProcessor&)> setUpB, setUpA;
    };
    const Case cases[] {
        { "a preset and Flat", [] (EQProcessor& p) { p.applyPreset (-1); }, [] (EQProcessor& p) { p.applyPreset (12); } },
        { "values that drags leave", [] (EQProcessor& p) { scatterValues (p, 7); }, [] (EQProcessor& p) { scatterValues (p, 8); } },
        { "edited presets", [] (EQProcessor& p) { presetWithEdit (p, 30); }, [] (EQProcessor& p) { presetWithEdit (p, 4); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EQProcessor processor;
        c.setUpB (processor);
        const auto b = withoutBypass (heldAndReadValues (processor));
        const int presetB = processor.getCurrentPresetIndex();
        processor.copyLiveToOther();
        c.setUpA (processor);
        processor.setBandParameter (0, BandParam::used, 1.0f); // A differs from B in every case
        const auto a = heldAndReadValues (processor);
        const int presetA = processor.getCurrentPresetIndex();
        processor.setSoloBand (0);

        processor.switchSetting();
        EXPECT_EQ (withoutBypass (heldAndReadValues (processor)), b);
        EXPECT_EQ (processor.getCurrentPresetIndex(), presetB);
        EXPECT_TRUE (processor.getProgramState().comparison.bLive);
        EXPECT_EQ (processor.getSoloBand(), -1);

        processor.switchSetting();
        EXPECT_EQ (heldAndReadValues (processor), a);
        EXPECT_EQ (processor.getCurrentPresetIndex(), presetA);
        EXPECT_FALSE (processor.getProgramState().comparison.bLive);
    }
}

TEST (Comparison, CopyMakesTheOtherSettingTheLiveOne)
{
    EQProcessor processor;
    processor.applyPreset (20);
    processor.copyLiveToOther();
    const auto copied = heldAndReadValues (processor);
    processor.setBandParameter (1, BandParam::gain, 5.0f);
    processor.parameterState().getParameter ("bypass")->setValueNotifyingHost (1.0f);

    processor.switchSetting();
    auto expected = copied;
    expected["bypass"] = heldAndReadValues (processor).at ("bypass");
    EXPECT_EQ (heldAndReadValues (processor), expected);
    EXPECT_EQ (processor.getCurrentPresetIndex(), 20);
    EXPECT_EQ (parameterValue (processor, "bypass"), 1.0f) << "bypass is no part of either setting";
}

TEST (Comparison, BothSettingsAndWhichIsLiveSurviveASaveAndAFreshInstance)
{
    EQProcessor original;
    presetWithEdit (original, 9);
    original.copyLiveToOther();
    scatterValues (original, 3);
    original.switchSetting(); // B, the edited preset, is live; A holds the scattered values
    const auto liveBefore = parameterValues (original);

    EQProcessor restored;
    loadState (restored, saveState (original));
    EXPECT_TRUE (restored.getProgramState() == original.getProgramState());
    EXPECT_EQ (differingValues (parameterValues (restored), liveBefore), "");
    EXPECT_EQ (unpack (saveState (restored))->getChildByName ("COMPARISON")->toString(),
               unpack (saveState (original))->getChildByName ("COMPARISON")->toString());

    // The kept setting comes back exactly, though the live one passes through the parameter tree.
    original.switchSetting();
    restored.switchSetting();
    EXPECT_EQ (withoutBypass (heldAndReadValues (restored)), withoutBypass (heldAndReadValues (original)));
}

TEST (Comparison, AStateWithoutAComparisonLoadsWithBTheSameAsA)
{
    const auto withoutComparison = [] (const juce::MemoryBlock& block)
    {
        auto xml = unpack (block);
        xml->deleteAllChildElementsWithTagName ("COMPARISON");
        return pack (*xml);
    };
    EQProcessor source;
    presetWithEdit (source, 13);

    juce::XmlElement sixBands ("VELQOR"); // the first release: no version, six bands
    auto* param = sixBands.createNewChildElement ("PARAM");
    param->setAttribute ("id", "b2gain");
    param->setAttribute ("value", 4.0);

    for (const auto& block : { withoutComparison (saveState (source)), pack (sixBands) })
    {
        EQProcessor processor;
        scatterValues (processor, 11);
        processor.copyLiveToOther();
        processor.applyPreset (2);
        processor.switchSetting();

        loadState (processor, block);
        const auto loaded = heldAndReadValues (processor);
        const int preset = processor.getCurrentPresetIndex();
        EXPECT_FALSE (processor.getProgramState().comparison.bLive);

        processor.switchSetting();
        EXPECT_EQ (heldAndReadValues (processor), loaded);
        EXPECT_EQ (processor.getCurrentPresetIndex(), preset);
    }
}

TEST (Comparison, StoredValuesAreKeptWithinTheirRangesAndMissingOnesTakenFromTheLiveSetting)
{
    EQProcessor source;
    source.applyPreset (13);
    source.copyLiveToOther();
    auto xml = unpack (saveState (source));
    auto* comparison = xml->getChildByName ("COMPARISON");
    comparison->setAttribute ("live", "yes");
    comparison->setAttribute ("preset", "77");
    comparison->setAttribute ("b0freq", "99999");
    comparison->setAttribute ("b0q", "-5");
    comparison->setAttribute ("b1type", "2.6");
    comparison->setAttribute ("b2gain", "nan");
    comparison->setAttribute ("b3slope", "12 dB");
    comparison->setAttribute ("b5thresh", "-1e9");
    comparison->setAttribute ("b5attack", "inf");
    comparison->setAttribute ("b5detector", "7");
    comparison->removeAttribute ("output");
    // A second element is dropped, and none of them reaches the parameters.
    auto* second = new juce::XmlElement (*comparison);
    second->setAttribute ("b0freq", "100");
    xml->addChildElement (second);

    EQProcessor processor;
    processor.applyPreset (30);
    loadState (processor, pack (*xml));
    const auto state = processor.getProgramState();
    const auto& other = state.comparison.other;
    EXPECT_FALSE (state.comparison.bLive);
    EXPECT_EQ (other.preset, 35);
    EXPECT_EQ (other.bands[0][paramIndex (BandParam::freq)], 20000.0f);
    EXPECT_EQ (other.bands[0][paramIndex (BandParam::q)], 0.1f);
    EXPECT_EQ (other.bands[1][paramIndex (BandParam::type)], 3.0f);
    EXPECT_EQ (other.bands[2][paramIndex (BandParam::gain)], heldValue (processor.bandParameter (2, BandParam::gain)));
    EXPECT_EQ (other.bands[3][paramIndex (BandParam::slope)], heldValue (processor.bandParameter (3, BandParam::slope)));
    EXPECT_EQ (other.outputDb, heldValue (*processor.parameterState().getParameter ("output")));
    EXPECT_EQ (other.bands[4], source.getProgramState().comparison.other.bands[4]);
    EXPECT_EQ (other.bands[5][paramIndex (BandParam::threshold)], -80.0f);
    EXPECT_EQ (other.bands[5][paramIndex (BandParam::attack)], heldValue (processor.bandParameter (5, BandParam::attack)));
    EXPECT_EQ (other.bands[5][paramIndex (BandParam::detector)], 2.0f);

    const auto saved = unpack (saveState (processor));
    EXPECT_EQ (saved->getNumChildElements(), 171);
    EXPECT_EQ (saved->getChildByName ("COMPARISON")->getStringAttribute ("b0freq"), "20000.0");
}
} // namespace velqor
