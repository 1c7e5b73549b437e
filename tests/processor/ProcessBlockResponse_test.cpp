// What the processor does to sines, once every glide and fade has settled, measured against the
// filter design's own response.

#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// Every measured gain is output divided by this amplitude, so gains are relative to a full-scale
// test sine.
constexpr double kAmplitude = 0.25;

// Runs a sine long enough for the filters to settle and returns each channel's complex gain.
std::array<std::complex<double>, 2> measure (AudioRig& rig, double freq, double left = kAmplitude, double right = kAmplitude)
{
    const auto out = rig.runSeconds (rig.sine (freq, left, right), 0.3);
    // 0.1 s, i.e. 4800 samples at 48 kHz, of the 0.3 s output goes into each tone estimate.
    const int window = static_cast<int> (0.1 * rig.sampleRate);
    std::array<std::complex<double>, 2> gains {};
    for (int ch = 0; ch < rig.numChannels; ++ch)
        gains[static_cast<size_t> (ch)] = rig.tone (out, ch, freq, window) / kAmplitude;
    return gains;
}

void expectGain (std::complex<double> got, std::complex<double> want, const std::string& what)
{
    // Comparing complex values checks phase as well as level. The tolerance is 2e-4 absolute up to
    // unity gain and relative above it: a 12 dB bell's gain near 3.98 allows about 8e-4.
    EXPECT_NEAR (std::abs (got - want), 0.0, 2e-4 * std::max (1.0, std::abs (want)))
        << what << ": got " << toDb (std::abs (got)) << " dB, want " << toDb (std::abs (want)) << " dB";
}

struct ShapeCase
{
    const char* name;
    BandSettings band;
    std::vector<double> probes;
};

TEST (ProcessBlockResponse, EveryShapeSoundsAsDesigned)
{
    const std::vector<ShapeCase> cases {
        { "bell", makeBand (FilterShape::Bell, 1000.0, 12.0, 1.0), { 1000.0, 500.0, 2500.0 } },
        { "low shelf", makeBand (FilterShape::LowShelf, 400.0, -9.0, 0.7), { 100.0, 400.0, 4000.0 } },
        { "high shelf", makeBand (FilterShape::HighShelf, 3000.0, 6.0, 0.7), { 500.0, 3000.0, 12000.0 } },
        { "low cut 24", makeBand (FilterShape::LowCut, 300.0, 0.0, 0.707, 24), { 150.0, 300.0, 1200.0 } },
        { "high cut 48", makeBand (FilterShape::HighCut, 2000.0, 0.0, 2.0, 48), { 1000.0, 2000.0, 4000.0 } },
        { "notch", makeBand (FilterShape::Notch, 2000.0, 0.0, 2.0), { 1500.0, 2000.0, 3000.0 } },
        { "band pass", makeBand (FilterShape::BandPass, 800.0, 0.0, 1.5), { 300.0, 800.0, 2000.0 } },
        { "tilt", makeBand (FilterShape::TiltShelf, 1000.0, 12.0, 0.7), { 60.0, 1000.0, 15000.0 } },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case, so no filter state or glide carries over from the previous shape.
        AudioRig rig (48000.0, 2);
        rig.setBand (3, c.band);
        for (const double probe : c.probes)
        {
            const auto gains = measure (rig, probe);
            // The expected value is the band's own designed complex response at the probe, applied
            // to both channels.
            const auto want = rig.designed (c.band, probe);
            expectGain (gains[0], want, std::string (c.name) + " left at " + std::to_string (probe));
            expectGain (gains[1], want, std::string (c.name) + " right at " + std::to_string (probe));
        }
    }
}

TEST (ProcessBlockResponse, BandsActInSeriesAtEverySampleRate)
{
    // Rates from 8 kHz to 384 kHz. The 1000 Hz bell and 1500 Hz probe are well below Nyquist even
    // at the lowest rate.
    for (const double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        AudioRig rig (rate, 2);
        const auto bell = makeBand (FilterShape::Bell, 1000.0, 9.0, 2.0);
        const auto cut = makeBand (FilterShape::LowCut, 200.0, 0.0, 0.707, 12);
        rig.setBand (0, bell);
        rig.setBand (7, cut);
        for (const double probe : { 150.0, 1000.0, 1500.0 })
        {
            const auto gains = measure (rig, probe);
            // Bands in series multiply their responses. At 150 Hz, for example, the low cut's
            // attenuation and the bell's skirt are combined.
            expectGain (gains[0], rig.designed (bell, probe) * rig.designed (cut, probe),
                        "at " + std::to_string (rate) + " Hz, probe " + std::to_string (probe));
        }
    }
}

struct PlacementCase
{
    StereoPlacement place;
    double left, right;                       // input amplitudes of the sine
    // Maps the band's response H to each output's expected gain, in units of kAmplitude.
    std::function<std::complex<double> (std::complex<double>)> outLeft, outRight; // from the band's H
};

TEST (ProcessBlockResponse, StereoPlacementsWorkOnTheirPartOfTheImage)
{
    using C = std::complex<double>;
    // With mid = (L + R) / 2 and side = (L − R) / 2, a left-only input gives mid = side = 0.5.
    // Filtering only the side gives L = 0.5 + 0.5h and R = 0.5 − 0.5h, as in the Side case below.
    const std::vector<PlacementCase> cases {
        { StereoPlacement::Stereo, 1, 0, [] (C h) { return h; }, [] (C) { return C (0); } },
        // A left-only input is half mid, half side: the mid boost reaches both outputs.
        { StereoPlacement::Mid, 1, 0, [] (C h) { return (h + 1.0) / 2.0; }, [] (C h) { return (h - 1.0) / 2.0; } },
        { StereoPlacement::Mid, 1, -1, [] (C) { return C (1); }, [] (C) { return C (-1); } },
        { StereoPlacement::Mid, 1, 1, [] (C h) { return h; }, [] (C h) { return h; } },
        { StereoPlacement::Side, 1, 1, [] (C) { return C (1); }, [] (C) { return C (1); } },
        { StereoPlacement::Side, 1, -1, [] (C h) { return h; }, [] (C h) { return -h; } },
        { StereoPlacement::Side, 1, 0, [] (C h) { return (1.0 + h) / 2.0; }, [] (C h) { return (1.0 - h) / 2.0; } },
        { StereoPlacement::Left, 1, 1, [] (C h) { return h; }, [] (C) { return C (1); } },
        { StereoPlacement::Right, 1, 1, [] (C) { return C (1); }, [] (C h) { return h; } },
    };

    for (const auto& c : cases)
    {
        AudioRig rig (48000.0, 2);
        const auto band = makeBand (FilterShape::Bell, 1000.0, 6.0, 1.0, 12, c.place);
        rig.setBand (5, band);
        // Probes off the bell's 1000 Hz centre.
        const double probe = 1300.0;
        const auto gains = measure (rig, probe, c.left * kAmplitude, c.right * kAmplitude);
        const auto h = rig.designed (band, probe);
        const auto what = "placement " + std::to_string (static_cast<int> (c.place)) + " input " + std::to_string (c.left) + "/" + std::to_string (c.right);
        expectGain (gains[0], c.outLeft (h), what + " left");
        expectGain (gains[1], c.outRight (h), what + " right");
    }
}

TEST (ProcessBlockResponse, MonoBufferHearsEveryPlacement)
{
    // A single channel must get the full band response under every placement, including Side, Left
    // and Right.
    for (int place = 0; place < kNumPlacements; ++place)
    {
        AudioRig rig (48000.0, 1);
        const auto band = makeBand (FilterShape::Bell, 2000.0, -8.0, 1.5, 12, static_cast<StereoPlacement> (place));
        rig.setBand (0, band);
        const auto gains = measure (rig, 2000.0);
        expectGain (gains[0], rig.designed (band, 2000.0), "placement " + std::to_string (place));
    }
}

TEST (ProcessBlockResponse, OutputGainActsOnTheProcessedPathOnly)
{
    AudioRig rig (48000.0, 2);
    const auto band = makeBand (FilterShape::Bell, 1000.0, 12.0, 1.0);
    rig.setBand (0, band);
    rig.setParameter ("output", -24.0f);
    const auto gains = measure (rig, 1000.0);
    // -24 dB is a factor of 10^(-24/20), about 0.063, multiplied onto the band's response.
    expectGain (gains[0], rig.designed (band, 1000.0) * std::pow (10.0, -24.0 / 20.0), "output -24 dB");

    // Bypassed and settled, the output is the input itself, whatever the bands and the output gain.
    rig.setParameter ("bypass", 1.0f);
    // Half a second for the bypass fade to settle before exact comparison.
    rig.runSeconds (rig.sine (1000.0, kAmplitude, kAmplitude), 0.5);
    // The right channel is inverted, so any leakage between channels would fail the exact
    // comparison.
    const auto signal = rig.sine (1000.0, kAmplitude, -kAmplitude);
    // Recorded before running because the signal is indexed by absolute sample position.
    const int start = rig.position;
    const auto out = rig.run (signal, 4096);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), signal (ch, start + i)) << "channel " << ch << " sample " << i;
}

TEST (ProcessBlockResponse, SoloHearsTheDryInputThroughTheBandPass)
{
    struct SoloCase
    {
        const char* name;
        BandSettings band;
        // The Q of the band pass heard while soloing, which need not equal the band's own Q.
        double auditionQ;
    };
    const std::vector<SoloCase> cases {
        { "bell follows its Q", makeBand (FilterShape::Bell, 1000.0, 12.0, 4.0), 4.0 },
        { "wide bell is bounded", makeBand (FilterShape::Bell, 1000.0, 12.0, 0.1), 0.3 },
        { "low cut listens at Q 0.9", makeBand (FilterShape::LowCut, 1000.0, 0.0, 5.0, 48), 0.9 },
    };

    for (const auto& c : cases)
    {
        for (const int channels : { 1, 2 })
        {
            AudioRig rig (48000.0, channels);
            rig.setBand (2, c.band);
            // Boosts below and around the probes; any of it reaching the output would break the
            // expected solo response.
            rig.setBand (9, makeBand (FilterShape::HighShelf, 500.0, 10.0, 0.7)); // not heard while soloing
            rig.processor.setSoloBand (2);
            for (const double probe : { 1000.0, 3000.0 })
            {
                const auto gains = measure (rig, probe);
                // Only the band pass at the soloed band's frequency is expected; the band's own
                // gain and shape do not appear.
                const auto want = designBandPass (1000.0, c.auditionQ, 48000.0).response (probe, 48000.0);
                for (int ch = 0; ch < channels; ++ch)
                    expectGain (gains[static_cast<size_t> (ch)], want, std::string (c.name) + " at " + std::to_string (probe));
            }
        }
    }
}

TEST (ProcessBlockResponse, SoloOutsideTheBandsMeansNone)
{
    // 12 is one past the last band slot, and negative values are also outside, so none should be
    // soloed.
    for (const int solo : { 12, 40, -1, -7 })
    {
        AudioRig rig (48000.0, 2);
        const auto band = makeBand (FilterShape::Bell, 1000.0, 12.0, 1.0);
        rig.setBand (0, band);
        rig.processor.setSoloBand (solo);
        const auto gains = measure (rig, 1000.0);
        expectGain (gains[0], rig.designed (band, 1000.0), "solo " + std::to_string (solo));
        // Exactly zero: no audition fade has started at all.
        EXPECT_EQ (rig.processor.probeEngine().auditionMix, 0.0);
    }
}

TEST (ProcessBlockResponse, OutputPeakIsTheLargestProcessedSample)
{
    AudioRig rig (48000.0, 2);
    rig.setBand (0, makeBand (FilterShape::Bell, 1000.0, 12.0, 1.0));
    // Only 512 samples, not settled; the peak is compared against whatever this block actually
    // produced.
    const auto out = rig.run (rig.sine (1000.0, 0.1, 0.2), 512);
    const float peak = std::max (out.getMagnitude (0, 0, 512), out.getMagnitude (1, 0, 512));
    EXPECT_GT (peak, 0.0f);
    // Exact equality with the largest absolute sample across both channels of the block.
    EXPECT_EQ (rig.processor.takeOutputPeak(), peak);
}
} // namespace
} // namespace velqor
