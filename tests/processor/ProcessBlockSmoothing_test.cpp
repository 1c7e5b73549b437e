// How changes travel from the parameters into the sound: glides, fades, the pending change of a
// band's structure, and taking removed bands out of use.

#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kTenMs = 480; // one time constant of the crossfades at 48 kHz

const AudioRig::Signal noise = [] (int channel, int index)
{
    return 0.2f * static_cast<float> (std::sin (index * 0.37 + channel) * std::cos (index * 0.011));
};

double mixOf (const AudioRig& rig, int band)
{
    return rig.processor.probeEngine().bandMix[static_cast<size_t> (band)];
}

TEST (ProcessBlockSmoothing, FrequencyGlidesOnALogScaleWithoutFading)
{
    AudioRig rig (kRate, 2, 16);
    rig.setBand (0, makeBand (FilterShape::Bell, 100.0, 6.0, 1.0));
    rig.run (noise, 14400); // settled, and the 16-sample grid starts with the next block
    rig.processor.setBandParameter (0, BandParam::freq, 10000.0f);
    const double from = rig.processor.probeEngine().current[0].freq;

    double lowestMix = 1.0;
    for (int block = 0; block < 75; ++block) // 25 ms
    {
        rig.run (noise, 16);
        lowestMix = std::min (lowestMix, mixOf (rig, 0));
    }

    const double to = rig.processor.probeEngine().target[0].freq;
    ASSERT_NEAR (from, 100.0, 1e-3);
    ASSERT_NEAR (to, 10000.0, 1e-2);
    const double expected = std::exp (std::log (from) + (std::log (to) - std::log (from)) * (1.0 - std::exp (-1.0)));
    EXPECT_NEAR (rig.processor.probeEngine().current[0].freq, expected, expected * 1e-9); // about 1840 Hz
    EXPECT_EQ (lowestMix, 1.0);
}

struct FadeCase
{
    const char* name;
    std::function<void (AudioRig&)> before, action;
    double levelAfterTenMs;
};

TEST (ProcessBlockSmoothing, AddRemoveAndSwitchFadeWithTenMilliseconds)
{
    const double e = std::exp (-1.0);
    const auto addBell = [] (AudioRig& rig) { rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0); };
    const std::vector<FadeCase> cases {
        { "add", [] (AudioRig&) {}, addBell, 1.0 - e },
        { "remove", addBell, [] (AudioRig& rig) { rig.processor.removeBand (0); }, e },
        { "switch off", addBell, [] (AudioRig& rig) { rig.processor.setBandParameter (0, BandParam::on, 0.0f); }, e },
        { "switch on", [] (AudioRig& rig) { rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0); rig.processor.setBandParameter (0, BandParam::on, 0.0f); },
          [] (AudioRig& rig) { rig.processor.setBandParameter (0, BandParam::on, 1.0f); }, 1.0 - e },
    };

    for (const auto& c : cases)
    {
        AudioRig rig (kRate, 2, 32);
        c.before (rig);
        rig.run (noise, 24000);
        c.action (rig);
        rig.run (noise, kTenMs);
        EXPECT_NEAR (mixOf (rig, 0), c.levelAfterTenMs, 1e-9) << c.name;
    }
}

TEST (ProcessBlockSmoothing, AddedBandStartsWithItsFinalSettings)
{
    AudioRig rig (kRate, 2, 64);
    rig.run (noise, 4800);
    rig.processor.addBand (FilterShape::HighShelf, 5000.0, -4.0, 2.0);
    rig.run (noise, 64);

    const auto current = rig.processor.probeEngine().current[0];
    EXPECT_NEAR (current.freq, 5000.0, 1e-3);
    EXPECT_FLOAT_EQ (static_cast<float> (current.gain), -4.0f);
    EXPECT_FLOAT_EQ (static_cast<float> (current.q), 2.0f);
    EXPECT_EQ (current.type, FilterShape::HighShelf);
    EXPECT_EQ (rig.processor.probeEngine().sectionCount[0], 1);
}

TEST (ProcessBlockSmoothing, RemovedBandLeavesUseWhenItsFadeEnds)
{
    AudioRig rig (kRate, 2, 64);
    rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
    rig.run (noise, 4800);
    rig.processor.removeBand (0);

    int blocks = 0;
    while (rig.processor.probeEngine().current[0].used)
    {
        ASSERT_GE (mixOf (rig, 0), 0.0001) << "still in use after its fade ended";
        rig.run (noise, 64);
        ++blocks;
    }
    // 1e-4 is reached after ln(1e4) time constants, about 4421 samples.
    EXPECT_EQ (blocks, 4421 / 64 + 1);
    EXPECT_EQ (mixOf (rig, 0), 0.0);
    rig.run (noise, 64);
    EXPECT_EQ (rig.processor.probeEngine().sectionCount[0], 0);
}

struct StructureCase
{
    const char* name;
    BandParam parameter;
    float value;
    std::function<bool (const BandSettings&)> installed;
};

TEST (ProcessBlockSmoothing, StructureChangesFadeOutSwapAndFadeIn)
{
    const std::vector<StructureCase> cases {
        // A Bell ignores its slope, yet the change still goes through the silent swap.
        { "bell slope", BandParam::slope, 3.0f, [] (const BandSettings& b) { return b.slopeDbPerOct == 24; } },
        { "shape", BandParam::type, static_cast<float> (FilterShape::LowCut), [] (const BandSettings& b) { return b.type == FilterShape::LowCut; } },
        { "placement", BandParam::place, static_cast<float> (StereoPlacement::Side), [] (const BandSettings& b) { return b.place == StereoPlacement::Side; } },
    };

    for (const auto& c : cases)
    {
        AudioRig rig (kRate, 2, 1);
        rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
        rig.run (noise, 4800);
        rig.processor.setBandParameter (0, c.parameter, c.value);

        int swappedAt = -1;
        for (int i = 0; i < 8000 && swappedAt < 0; ++i)
        {
            const double mixBefore = mixOf (rig, 0);
            rig.run (noise, 1);
            if (c.installed (rig.processor.probeEngine().current[0]))
            {
                swappedAt = i;
                EXPECT_LT (mixBefore, 0.001) << c.name;
                EXPECT_FALSE (rig.processor.probeEngine().structurePending[0]) << c.name;
            }
        }
        // From full level to 0.001 takes ln(1000) time constants, about 69 ms.
        EXPECT_NEAR (swappedAt, 3316, 2) << c.name;

        rig.run (noise, 9600);
        EXPECT_GT (mixOf (rig, 0), 0.99) << c.name;
    }
}

// A band that fades out, removed or changing its shape, fades out as it sounded, and a new shape
// comes back at its new values: retuning the old filter while it fades would move a filter near
// the top of the band quickly enough to click (a High Cut at 19 kHz made a tone jump by 7 % of its
// level at the first step). Programs, states and A/B switches write such changes all the time.
TEST (ProcessBlockSmoothing, ABandFadingOutKeepsItsValues)
{
    struct Case
    {
        const char* name;
        BandSettings next;
        double settledFreq; // where the band's frequency rests at the end
    };
    auto removed = makeBand (FilterShape::Bell, 1000.0, 0.0, 1.0);
    removed.used = false;
    const Case cases[] {
        { "new shape", makeBand (FilterShape::Bell, 3500.0, 2.0, 1.0), 3500.0 },
        { "removed", removed, 19000.0 },
    };

    // A sine's second difference stays below level * w^2 however its level glides; a jump shows as one.
    const double w = 2.0 * juce::MathConstants<double>::pi * 815.0 / kRate;
    for (const auto& c : cases)
    {
        AudioRig rig (kRate, 2);
        rig.processor.addBand (FilterShape::HighCut, 19000.0, 0.0, 0.707);
        const auto tone = rig.sine (815.0, 0.25, 0.25);
        rig.run (tone, 4800);

        auto bands = rig.processor.getBandSettings();
        bands[0] = c.next;
        rig.processor.writeBandsToParameters (bands, 0.0);
        const auto fading = rig.run (tone, 480);
        EXPECT_EQ (rig.processor.probeEngine().current[0].freq, 19000.0) << c.name << ": fading out as it sounded";

        const auto after = rig.run (tone, 9600);
        EXPECT_EQ (rig.processor.probeEngine().current[0].freq, c.settledFreq) << c.name << ": no glide from the old values";
        double largestBend = 0.0;
        for (const auto* out : { &fading, &after })
            for (int i = 2; i < out->getNumSamples(); ++i)
                largestBend = std::max (largestBend, std::abs (double (out->getSample (0, i)) - 2.0 * out->getSample (0, i - 1) + out->getSample (0, i - 2)));
        EXPECT_LT (largestBend, 0.25 * 1.3 * w * w * 1.1) << c.name;
    }
}

// A Bell in slot 0 removed 2 ms ago: its fade-out has only begun.
class ReaddingBeforeTheFadeEnded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
        rig.run (noise, 4800);
        rig.processor.removeBand (0);
        rig.run (noise, 96);
        mixAtReadd = mixOf (rig, 0);
        readdAt = rig.position;
    }

    AudioRig rig { kRate, 2, 32 };
    double mixAtReadd = 0.0;
    int readdAt = 0;
};

TEST_F (ReaddingBeforeTheFadeEnded, SameStructureFadesBackInAndGlides)
{
    ASSERT_EQ (rig.processor.addBand (FilterShape::Bell, 4000.0, -3.0, 2.0), 0);

    double lowest = 1.0;
    for (int i = 0; i < 100; ++i)
    {
        rig.run (noise, 32);
        lowest = std::min (lowest, mixOf (rig, 0));
    }
    EXPECT_GE (lowest, mixAtReadd * 0.99);
    const double freq = rig.processor.probeEngine().current[0].freq;
    EXPECT_GT (freq, 1000.0);
    EXPECT_LT (freq, 4000.0);
    EXPECT_GT (mixOf (rig, 0), 0.99);
}

TEST_F (ReaddingBeforeTheFadeEnded, OtherShapeGoesThroughThePendingFade)
{
    ASSERT_EQ (rig.processor.addBand (FilterShape::LowCut, 200.0, 0.0, 0.707), 0);

    while (rig.processor.probeEngine().current[0].type != FilterShape::LowCut)
    {
        ASSERT_LT (rig.position, 48000) << "the new shape never arrived";
        rig.run (noise, 32);
    }
    // The swap waits until the level, falling from where the removal left it, is below 0.001.
    const double fadeSamples = kTenMs * std::log (mixAtReadd / 0.001);
    EXPECT_GE (rig.position - readdAt, fadeSamples);
    EXPECT_LE (rig.position - readdAt, fadeSamples + 32);

    rig.run (noise, 9600);
    EXPECT_GT (mixOf (rig, 0), 0.99);
    EXPECT_EQ (rig.processor.probeEngine().sectionCount[0], 2); // 24 dB/oct
}

TEST (ProcessBlockSmoothing, BlockOfZeroSamplesOnlyRetiresFinishedBands)
{
    AudioRig rig (kRate, 2, 64);
    rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
    rig.processor.setBandParameter (0, BandParam::on, 0.0f);
    rig.run (noise, 24000); // switched off: silent but still in use
    ASSERT_TRUE (rig.processor.probeEngine().current[0].used);
    rig.processor.removeBand (0);

    const auto before = rig.processor.probeEngine().bandMix;
    rig.processor.takeOutputPeak();
    juce::AudioBuffer<float> empty (2, 0);
    rig.processor.processBlock (empty, rig.midi);

    EXPECT_FALSE (rig.processor.probeEngine().current[0].used);
    EXPECT_EQ (rig.processor.probeEngine().bandMix, before);
    EXPECT_EQ (rig.processor.takeOutputPeak(), 0.0f);
}

// While bypassed the bands keep running and gliding, so turning bypass off again only fades the
// processed signal back in: it is the output of a run that was never bypassed, blended with the
// dry input by the wet level, with no filter restarted and no step.
TEST (ProcessBlockSmoothing, BypassOffReturnsToTheNeverBypassedOutput)
{
    AudioRig bypassed (kRate, 2, 32), neverBypassed (kRate, 2, 32);
    for (auto* rig : { &bypassed, &neverBypassed })
    {
        rig->processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
        rig->run (noise, 4800);
    }
    bypassed.setParameter ("bypass", 1.0f);
    for (auto* rig : { &bypassed, &neverBypassed })
    {
        rig->processor.setBandParameter (0, BandParam::freq, 4000.0f); // glides while bypassed
        rig->run (noise, 24000);                              // long enough for the wet level to rest at 0
    }
    ASSERT_EQ (bypassed.processor.probeEngine().wetMix, 0.0);
    ASSERT_LT (bypassed.processor.probeEngine().current[0].freq, 4000.0); // still gliding

    bypassed.setParameter ("bypass", 0.0f);
    const int start = bypassed.position;
    const auto heard = bypassed.run (noise, 4800);
    const auto reference = neverBypassed.run (noise, 4800);

    const double keep = 1.0 - bypassed.processor.probeEngine().rampCoefficient;
    for (int i = 0; i < heard.getNumSamples(); ++i)
    {
        const double wet = 1.0 - std::pow (keep, i);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double dry = noise (ch, start + i);
            const double expected = dry + wet * (reference.getSample (ch, i) - dry);
            ASSERT_NEAR (heard.getSample (ch, i), expected, 1e-6) << "sample " << i << " channel " << ch;
        }
    }
}

TEST (ProcessBlockSmoothing, PrepareSnapsEverythingToItsTarget)
{
    AudioRig rig (kRate, 2, 64);
    rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 1.0);
    rig.processor.addBand (FilterShape::Bell, 3000.0, 6.0, 1.0);
    rig.processor.setBandParameter (1, BandParam::on, 0.0f);
    rig.setParameter ("output", -6.0f);
    rig.setParameter ("bypass", 1.0f);
    rig.processor.setSoloBand (0);
    rig.run (noise, 200);

    rig.processor.prepareToPlay (96000.0, 64);
    const auto engine = rig.processor.probeEngine();
    EXPECT_EQ (engine.bandMix[0], 1.0);
    EXPECT_EQ (engine.bandMix[1], 0.0);
    EXPECT_EQ (engine.auditionMix, 0.0);
    EXPECT_NEAR (engine.outputGain, std::pow (10.0, -6.0 / 20.0), 1e-6);
    EXPECT_EQ (engine.wetMix, 0.0);
    EXPECT_NEAR (engine.rampCoefficient, 1.0 - std::exp (-1.0 / 960.0), 1e-15);
}

TEST (ProcessBlockSmoothing, PrepareForgetsWhatTheFiltersHeld)
{
    AudioRig rig (kRate, 2, 64);
    rig.processor.addBand (FilterShape::Bell, 1000.0, 6.0, 4.0);
    rig.run (noise, 4800);

    rig.processor.prepareToPlay (kRate, 64);
    const auto heard = rig.run ([] (int, int) { return 0.0f; }, 64);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (heard.getMagnitude (ch, 0, 64), 0.0f) << "channel " << ch;
}
} // namespace
} // namespace velqor
