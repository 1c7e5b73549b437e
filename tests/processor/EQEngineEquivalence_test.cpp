// The engine skips settled work; on long random edit sequences it must still sound like the
// plain per-sample engine within 1e-9 (or one float step after the conversion).

#include "processor/EQEngine.h"
#include "processor/support/ReferenceEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <random>

namespace velqor
{
namespace
{
struct Scenario
{
    const char* name;
    double sampleRate;
    int numChannels;
    unsigned seed;
    int numBlocks;
    int lanes; // lanes per stage of the settled path
};

class EditSequence
{
public:
    explicit EditSequence (unsigned seed) : random (seed) {}

    int blockSize() { return pick (0, 9) == 0 ? pick (0, 3) : pick (1, 700); }

    // Settled stretches alternate with bursts of edits, so both the fading and the resting paths run.
    void edit (BandSnapshot& bands, double& outputDb, bool& bypassed, int& solo)
    {
        if (quietBlocks > 0)
        {
            --quietBlocks;
            return;
        }
        if (pick (0, 7) == 0)
            quietBlocks = pick (20, 400);

        const int edits = pick (0, 3);
        for (int e = 0; e < edits; ++e)
        {
            auto& band = bands[static_cast<size_t> (pick (0, 11))];
            switch (pick (0, 11))
            {
                case 0: // added with fresh settings, as the band operations write them
                    band.type = static_cast<FilterShape> (pick (0, 7));
                    band.freq = asFloat (std::exp (uniform (std::log (20.0), std::log (20000.0))));
                    band.gain = asFloat (uniform (-24.0, 24.0));
                    band.q = asFloat (std::exp (uniform (std::log (0.1), std::log (40.0))));
                    band.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (pick (0, 5))];
                    band.place = static_cast<StereoPlacement> (pick (0, 4));
                    band.on = true;
                    band.used = true;
                    break;
                case 1: band.used = false; break;
                case 2: band.on = ! band.on; break;
                case 3: band.type = static_cast<FilterShape> (pick (0, 7)); break;
                case 4: band.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (pick (0, 5))]; break;
                case 5: band.place = static_cast<StereoPlacement> (pick (0, 4)); break;
                case 6: solo = pick (-1, 13); break;
                case 7: bypassed = ! bypassed; break;
                case 8: outputDb = asFloat (uniform (-24.0, 12.0)); break;
                default: // a drag: frequency, gain and Q move together
                    band.freq = asFloat (std::clamp (band.freq * std::exp (uniform (-1.5, 1.5)), 20.0, 20000.0));
                    band.gain = asFloat (std::clamp (band.gain + uniform (-6.0, 6.0), -24.0, 24.0));
                    band.q = asFloat (std::clamp (band.q * std::exp (uniform (-0.7, 0.7)), 0.1, 40.0));
                    break;
            }
        }
    }

    double signal (int channel)
    {
        phase[static_cast<size_t> (channel)] += 0.013 * (channel + 1);
        return 0.3 * std::sin (phase[static_cast<size_t> (channel)] * (1.0 + 17.0 * channel)) + uniform (-0.3, 0.3);
    }

private:
    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }
    static double asFloat (double value) { return static_cast<double> (static_cast<float> (value)); }

    std::mt19937 random;
    int quietBlocks = 0;
    std::array<double, 2> phase {};
};

// The product engine and the plain one side by side, fed the same blocks.
class EnginePair
{
public:
    EnginePair (double rate, int channels, int lanes, const BandSnapshot& bands, double outputDb, bool bypassed)
        : numChannels (channels), engine (lanes), product (channels, kMaxBlock), expected (channels, kMaxBlock)
    {
        engine.prepare (rate, bands, outputDb, bypassed);
        reference.prepare (rate, bands, outputDb, bypassed);
        exact.reserve (static_cast<size_t> (2 * kMaxBlock));
    }

    // Runs one block through both and checks every output sample against the plain engine's exact
    // value: within 1e-9, or one float step after the conversion.
    void runBlock (const BandSnapshot& bands, double outputDb, bool bypassed, int solo, int numSamples,
                   const std::function<double (int channel)>& signal)
    {
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                product.setSample (ch, i, static_cast<float> (signal (ch)));
        expected.makeCopyOf (product, true);

        engine.setTargets (bands, outputDb, bypassed, solo);
        reference.beginBlock (bands, outputDb, bypassed, solo);
        engine.process (product.getArrayOfWritePointers(), numChannels, numSamples);
        exact.clear();
        reference.process (expected.getArrayOfWritePointers(), numChannels, numSamples, &exact);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const double want = exact[static_cast<size_t> (i * numChannels + ch)];
                const float got = product.getSample (ch, i);
                const float wantAsFloat = static_cast<float> (want);
                const double floatStep = static_cast<double> (std::nextafter (std::abs (wantAsFloat), INFINITY) - std::abs (wantAsFloat));
                const double error = std::abs (static_cast<double> (got) - want);
                worst = std::max (worst, error);
                ASSERT_LE (error, 1e-9 + floatStep)
                    << "block " << blocks << " sample " << i << " channel " << ch << " expected " << want << " got " << got;
            }
        }
        ++blocks;
    }

    static constexpr int kMaxBlock = 4096;
    int numChannels;
    EQEngine engine;
    ReferenceEngine reference;
    juce::AudioBuffer<float> product, expected;
    std::vector<double> exact;
    double worst = 0.0;
    int blocks = 0;
};

class EngineEquivalence : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (EngineEquivalence, RandomEditsSoundLikeThePlainEngine)
{
    const auto scenario = GetParam();
    if (scenario.lanes > 2 && ! lanes::wideLanesAvailable())
        GTEST_SKIP() << "this processor lacks AVX2 or FMA";
    const juce::ScopedNoDenormals noDenormals;

    EditSequence sequence (scenario.seed);
    BandSnapshot bands = makeFlatBands();
    double outputDb = 0.0;
    bool bypassed = false;
    int solo = -1;

    // Start with a few bands in use so that preparation itself is covered.
    for (int e = 0; e < 6; ++e)
        sequence.edit (bands, outputDb, bypassed, solo);

    EnginePair pair (scenario.sampleRate, scenario.numChannels, scenario.lanes, bands, outputDb, bypassed);
    for (int block = 0; block < scenario.numBlocks; ++block)
    {
        sequence.edit (bands, outputDb, bypassed, solo);
        pair.runBlock (bands, outputDb, bypassed, solo, sequence.blockSize(), [&] (int ch) { return sequence.signal (ch); });
        if (HasFatalFailure())
            return;
    }

    for (size_t j = 0; j < 12; ++j)
        EXPECT_NEAR (pair.engine.probe().bandMix[j], pair.reference.bandMix[j], 1e-9) << "band " << j;
    EXPECT_EQ (pair.engine.probe().sectionCount, pair.reference.sectionCount);
    RecordProperty ("worstError", std::to_string (pair.worst));
}

// A soloed band whose shape changes to one with another audition Q rule: once the new structure
// is installed, the audition band-pass must take the new Q at the next 16-sample redesign, also
// when everything else rests and the blocks are long.
TEST (EngineEquivalenceSolo, ShapeChangeOfTheSoloedBandRetunesTheAudition)
{
    struct Case { const char* name; FilterShape from; double q; FilterShape to; int numChannels; };
    const Case cases[] {
        { "Bell Q 8 to Low Cut", FilterShape::Bell, 8.0, FilterShape::LowCut, 2 },
        { "Bell Q 2 to High Shelf", FilterShape::Bell, 2.0, FilterShape::HighShelf, 2 },
        { "Low Cut to Notch Q 6", FilterShape::LowCut, 6.0, FilterShape::Notch, 2 },
        { "mono: Bell Q 8 to Low Cut", FilterShape::Bell, 8.0, FilterShape::LowCut, 1 },
    };
    const int lanes = lanes::wideLanesAvailable() ? 4 : 2;
    const juce::ScopedNoDenormals noDenormals;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandSnapshot bands = makeFlatBands();
        for (int j : { 0, 3, 7 })
        {
            auto& band = bands[static_cast<size_t> (j)];
            band.used = true;
            band.type = j == 3 ? c.from : FilterShape::Bell;
            band.gain = 6.0;
            band.q = j == 3 ? c.q : 1.0;
        }

        EnginePair pair (48000.0, c.numChannels, lanes, bands, 0.0, false);
        juce::Random random (7);
        const auto noise = [&random] (int) { return 0.25 * (2.0 * random.nextDouble() - 1.0); };

        // Twenty blocks settle the solo fade and every glide; then the shape changes and the band
        // fades out, swaps and fades back in, the swap falling inside a block.
        for (int block = 0; block < 40; ++block)
        {
            if (block == 20)
                bands[3].type = c.to;
            pair.runBlock (bands, 0.0, false, 3, 2048, noise);
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ (pair.engine.probe().current[3].type, c.to);
    }
}

struct GlideCase
{
    const char* name;
    int numChannels;
    int lanes;
    int solo;
};

class EngineEquivalenceGlide : public ::testing::TestWithParam<GlideCase>
{
};

// Bands that glide on and on while every crossfade rests: the redesigns within a block are made
// ahead and switched inside the running cascades, where each section must take its new coefficients
// at its own frame. Every shape and placement, blocks shorter and longer than a pass, with and
// without the audition.
TEST_P (EngineEquivalenceGlide, ContinuousGlidesSoundLikeThePlainEngine)
{
    const auto c = GetParam();
    if (c.lanes > 2 && ! lanes::wideLanesAvailable())
        GTEST_SKIP() << "this processor lacks AVX2 or FMA";
    const int blockSizes[] { 512, 7, 300, 2048, 1, 129, 16, 1000 };
    const juce::ScopedNoDenormals noDenormals;

    BandSnapshot bands = makeFlatBands();
    for (int j = 0; j < kNumBands; ++j)
    {
        auto& band = bands[static_cast<size_t> (j)];
        band.used = true;
        band.type = static_cast<FilterShape> (j % kNumShapes);
        band.place = static_cast<StereoPlacement> (j / 2 % 5);
        band.slopeDbPerOct = 24;
    }
    EnginePair pair (44100.0, c.numChannels, c.lanes, bands, 0.0, false);
    juce::Random random (11);
    const auto noise = [&random] (int) { return 0.25 * (2.0 * random.nextDouble() - 1.0); };

    for (int block = 0; block < 64; ++block)
    {
        for (int j = 0; j < kNumBands; ++j)
        {
            auto& band = bands[static_cast<size_t> (j)];
            const double theta = 0.3 * block + 0.5 * j;
            band.freq = flatBandFrequency (j) * std::pow (2.0, std::sin (theta));
            band.gain = 9.0 * std::sin (theta + 1.0);
            band.q = std::pow (3.0, std::sin (theta + 2.0));
        }
        pair.runBlock (bands, 0.0, false, c.solo, blockSizes[block % 8], noise);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (Sequences, EngineEquivalence,
                          ::testing::Values (Scenario { "stereo48k", 48000.0, 2, 1, 4000, 4 },
                                             Scenario { "stereo44k", 44100.0, 2, 2, 4000, 4 },
                                             Scenario { "mono96k", 96000.0, 1, 3, 3000, 4 },
                                             Scenario { "stereo8k", 8000.0, 2, 4, 3000, 4 },
                                             Scenario { "stereo384k", 384000.0, 2, 5, 3000, 4 },
                                             Scenario { "stereo48kTwoLanes", 48000.0, 2, 6, 3000, 2 },
                                             Scenario { "mono44kTwoLanes", 44100.0, 1, 7, 3000, 2 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P (Glides, EngineEquivalenceGlide,
                          ::testing::Values (GlideCase { "stereoFourLanes", 2, 4, -1 },
                                             GlideCase { "stereoTwoLanes", 2, 2, -1 },
                                             GlideCase { "monoFourLanes", 1, 4, -1 },
                                             GlideCase { "monoTwoLanes", 1, 2, -1 },
                                             GlideCase { "stereoSoloFourLanes", 2, 4, 4 },
                                             GlideCase { "monoSoloTwoLanes", 1, 2, 4 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace velqor
