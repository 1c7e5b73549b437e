// The engine's defences: what a misbehaving host or upstream plug-in can feed it must not leave
// the plug-in producing garbage.

#include "processor/EQEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <vector>

namespace velqor
{
namespace
{
constexpr int kBlock = 256;

// An engine with bands of every kind of chain in use: stereo, mid, side, and a four-section cut.
struct Rig
{
    // Bands 0 to 3 are set here and every other band keeps the flat setting from makeFlatBands.
    // The engine is prepared at 48 kHz with 0 dB output before any block runs. solo is handed to
    // setTargets on every block; the tests use -1 and band 0.
    explicit Rig (int channels, int solo = -1) : numChannels (channels), soloBand (solo), audio (channels, kBlock)
    {
        bands[0] = makeBand (FilterShape::Bell, 1000.0, 12.0, 8.0);
        bands[1] = makeBand (FilterShape::HighShelf, 3000.0, 6.0, 0.7, 12, StereoPlacement::Mid);
        bands[2] = makeBand (FilterShape::LowShelf, 200.0, -6.0, 0.7, 12, StereoPlacement::Side);
        bands[3] = makeBand (FilterShape::LowCut, 40.0, 0.0, 4.0);
        // 48 dB/oct is what gives this cut its four sections.
        bands[3].slopeDbPerOct = 48;
        engine.prepare (48000.0, bands, 0.0, false);
    }

    // One block of a sine, with `bad` written over sample `at` of every channel when asked.
    const juce::AudioBuffer<float>& block (float bad = 0.0f, int at = -1)
    {
        // The sine's phase carries on across blocks through position, and each channel is shifted
        // by its index in radians. For example, channel 1, sample 0 of the first block is 0.3
        // sin(1), about 0.25. The sample at index `at` gets `bad` instead; at = -1 never matches,
        // so no sample is replaced.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < kBlock; ++i)
                audio.setSample (ch, i, i == at ? bad : 0.3f * static_cast<float> (std::sin (0.13 * (position + i) + ch)));
        // Advancing position keeps the sine continuous, so the filters see one unbroken signal
        // from block to block.
        position += kBlock;
        // setTargets runs before every process with the rig's current fields. Changes a test makes
        // to bands, outputDb or soloBand between blocks are therefore heard from the next block
        // on.
        engine.setTargets (bands, outputDb, false, soloBand);
        engine.process (audio.getArrayOfWritePointers(), numChannels, kBlock);
        return audio;
    }

    // Scans every sample of every channel; a single NaN or infinity anywhere fails the check.
    bool allFinite() const
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < kBlock; ++i)
                if (! std::isfinite (audio.getSample (ch, i)))
                    return false;
        return true;
    }

    int numChannels;
    int soloBand;
    juce::AudioBuffer<float> audio;
    // This default initialiser runs before the constructor body, so the body overwrites bands 0 to
    // 3 of an otherwise flat snapshot.
    BandSnapshot bands = makeFlatBands();
    double outputDb = 0.0;
    EQEngine engine;
    int position = 0;
};

// Eight blocks let the filters settle on the sine before one NaN or infinity lands at sample 100.
// Each of the next twenty blocks must then be entirely finite.
TEST (EQEngine, NonFiniteInputIsForgottenAfterItsBlock)
{
    const juce::ScopedNoDenormals noDenormals;
    const float bads[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() };

    for (const float bad : bads)
    {
        for (const int channels : { 1, 2 })
        {
            for (const int solo : { -1, 0 })
            {
                Rig rig (channels, solo);
                for (int b = 0; b < 8; ++b)
                    rig.block();
                rig.block (bad, 100);
                for (int b = 0; b < 20; ++b)
                {
                    rig.block();
                    ASSERT_TRUE (rig.allFinite()) << bad << " with " << channels << " channels, solo " << solo << ", block " << b;
                }
                // getMagnitude is the peak absolute value of channel 0 in the last block. With 0.3
                // input, a peak above 0.05 shows the engine kept filtering instead of silencing
                // its output to stay finite.
                EXPECT_GT (rig.audio.getMagnitude (0, 0, kBlock), 0.05f) << "the bands went silent";
            }
        }
    }
}

// The input alternates between +FLT_MAX and -FLT_MAX at every sample. A 24 dB bell at 12 kHz on
// band 4 and 12 dB of output gain raise it past what a float holds, yet every output sample must
// stay finite.
TEST (EQEngine, FiniteExtremesStayFinite)
{
    const juce::ScopedNoDenormals noDenormals;
    Rig rig (2);
    rig.bands[4] = makeBand (FilterShape::Bell, 12000.0, 24.0, 0.5);
    rig.outputDb = 12.0;
    for (int b = 0; b < 20; ++b)
    {
        auto& audio = rig.audio;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                audio.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max());
        // The buffer is filled by hand rather than through block(), so the targets are set here
        // directly, with no band soloed.
        rig.engine.setTargets (rig.bands, rig.outputDb, false, -1);
        rig.engine.process (audio.getArrayOfWritePointers(), 2, kBlock);
        ASSERT_TRUE (rig.allFinite()) << "block " << b;
    }
}

TEST (EQEngine, NonFiniteSettingsKeepThePreviousValues)
{
    const juce::ScopedNoDenormals noDenormals;
    Rig rig (2);
    rig.block();
    // Read after one block, so the rig's band settings have already reached the engine as targets.
    const auto before = rig.engine.probe().target[0];
    const double gainBefore = rig.engine.probe().outputGainTarget;

    rig.bands[0].freq = std::numeric_limits<double>::quiet_NaN();
    rig.bands[0].gain = std::numeric_limits<double>::infinity();
    rig.bands[0].q = -std::numeric_limits<double>::infinity();
    rig.outputDb = std::numeric_limits<double>::quiet_NaN();
    for (int b = 0; b < 10; ++b)
    {
        rig.block();
        ASSERT_TRUE (rig.allFinite()) << "block " << b;
    }

    const auto after = rig.engine.probe();
    // The comparisons are exact: the earlier settings must be kept unchanged, not clamped or
    // replaced by a default.
    EXPECT_EQ (after.target[0].freq, before.freq);
    EXPECT_EQ (after.target[0].gain, before.gain);
    EXPECT_EQ (after.target[0].q, before.q);
    EXPECT_EQ (after.outputGainTarget, gainBefore);
}

TEST (EQEngine, BlockWithoutChannelsChangesNothingALaterBlockHears)
{
    const juce::ScopedNoDenormals noDenormals;
    // Two engines in the middle of a glide and a fade-in; one of them also gets a block without channels.
    Rig with (2), without (2);
    for (auto* rig : { &with, &without })
    {
        rig->block();
        rig->bands[0].freq = 3000.0;
        rig->bands[4] = makeBand (FilterShape::Bell, 500.0, 6.0, 1.0);
        rig->block();
    }

    // A buffer of 0.5s that is passed as the only pointer while the channel count is 0; none of it
    // may be written.
    std::vector<float> untouched (kBlock, 0.5f);
    float* const noChannels[] = { untouched.data() };
    // Only `with` gets this extra setTargets and process call; `without` goes straight on to its
    // next block.
    with.engine.setTargets (with.bands, with.outputDb, false, with.soloBand);
    with.engine.process (noChannels, 0, kBlock);
    EXPECT_EQ (untouched, std::vector<float> (kBlock, 0.5f));

    // Every sample must match exactly for four blocks. The glide on band 0 and the new band 4 must
    // carry on identically, so the channel-less block advanced no smoothing and no filter state.
    for (int b = 0; b < 4; ++b)
    {
        const auto& heard = with.block();
        const auto& expected = without.block();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ (heard.getSample (ch, i), expected.getSample (ch, i)) << "block " << b << " channel " << ch << " sample " << i;
    }
}
} // namespace
} // namespace velqor
