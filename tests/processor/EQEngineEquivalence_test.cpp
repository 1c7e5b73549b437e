// The engine skips settled work; on long random edit sequences it must still sound like the
// plain per-sample engine within 1e-9 (or one float step after the conversion).

#include "processor/EQEngine.h"
#include "processor/support/ReferenceEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace
{
struct Scenario
{
    const char* name;
    double sampleRate;
    int numChannels;
    unsigned seed;
    int numBlocks;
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
                    band.type = pick (0, 7);
                    band.freq = asFloat (std::exp (uniform (std::log (20.0), std::log (20000.0))));
                    band.gain = asFloat (uniform (-24.0, 24.0));
                    band.q = asFloat (std::exp (uniform (std::log (0.1), std::log (40.0))));
                    band.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (pick (0, 5))];
                    band.place = pick (0, 4);
                    band.on = true;
                    band.used = true;
                    break;
                case 1: band.used = false; break;
                case 2: band.on = ! band.on; break;
                case 3: band.type = pick (0, 7); break;
                case 4: band.slopeDbPerOct = kSlopeChoicesDbPerOct[static_cast<size_t> (pick (0, 5))]; break;
                case 5: band.place = pick (0, 4); break;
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

class EngineEquivalence : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (EngineEquivalence, RandomEditsSoundLikeThePlainEngine)
{
    const auto scenario = GetParam();
    const juce::ScopedNoDenormals noDenormals;

    EditSequence sequence (scenario.seed);
    BandSnapshot bands = makeFlatBands();
    double outputDb = 0.0;
    bool bypassed = false;
    int solo = -1;

    // Start with a few bands in use so that preparation itself is covered.
    for (int e = 0; e < 6; ++e)
        sequence.edit (bands, outputDb, bypassed, solo);

    EQEngine engine;
    ReferenceEngine reference;
    engine.prepare (scenario.sampleRate, bands, outputDb, bypassed);
    reference.prepare (scenario.sampleRate, bands, outputDb, bypassed);

    juce::AudioBuffer<float> product (scenario.numChannels, 700), expected (scenario.numChannels, 700);
    std::vector<double> exact;
    exact.reserve (1400);
    double worst = 0.0;

    for (int block = 0; block < scenario.numBlocks; ++block)
    {
        sequence.edit (bands, outputDb, bypassed, solo);
        const int numSamples = sequence.blockSize();
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < scenario.numChannels; ++ch)
                product.setSample (ch, i, static_cast<float> (sequence.signal (ch)));
        expected.makeCopyOf (product, true);

        engine.setTargets (bands, outputDb, bypassed, solo);
        reference.beginBlock (bands, outputDb, bypassed, solo);
        engine.process (product.getArrayOfWritePointers(), scenario.numChannels, numSamples);
        exact.clear();
        reference.process (expected.getArrayOfWritePointers(), scenario.numChannels, numSamples, &exact);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < scenario.numChannels; ++ch)
            {
                const double want = exact[static_cast<size_t> (i * scenario.numChannels + ch)];
                const float got = product.getSample (ch, i);
                const float wantAsFloat = static_cast<float> (want);
                const double floatStep = static_cast<double> (std::nextafter (std::abs (wantAsFloat), INFINITY) - std::abs (wantAsFloat));
                const double error = std::abs (static_cast<double> (got) - want);
                worst = std::max (worst, error);
                ASSERT_LE (error, 1e-9 + floatStep)
                    << "block " << block << " sample " << i << " channel " << ch << " expected " << want << " got " << got;
            }
        }
    }

    EXPECT_EQ (engine.bandMix.size(), reference.bandMix.size());
    for (size_t j = 0; j < 12; ++j)
        EXPECT_NEAR (engine.bandMix[j], reference.bandMix[j], 1e-9) << "band " << j;
    EXPECT_EQ (engine.sectionCount, reference.sectionCount);
    RecordProperty ("worstError", std::to_string (worst));
}

INSTANTIATE_TEST_SUITE_P (Sequences, EngineEquivalence,
                          ::testing::Values (Scenario { "stereo48k", 48000.0, 2, 1, 4000 },
                                             Scenario { "stereo44k", 44100.0, 2, 2, 4000 },
                                             Scenario { "mono96k", 96000.0, 1, 3, 3000 },
                                             Scenario { "stereo8k", 8000.0, 2, 4, 3000 },
                                             Scenario { "stereo384k", 384000.0, 2, 5, 3000 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
