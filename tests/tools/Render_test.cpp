// Audio through the real binary: velqor-host renders a generated sine through the built bundle
// with parameters set by name, and the WAV it writes must carry the bands' effect.

#include "processor/support/AudioRig.h"
#include "support/RunHost.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace velqor
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kWindow = 9600; // whole periods of every probe below

juce::AudioBuffer<float> render (const juce::String& name, const juce::String& signal, const juce::StringArray& settings,
                                 int channels = 2, const juce::StringArray& extraArgs = {})
{
    const auto out = testWorkDirectory().getChildFile ("render-" + name + ".wav");
    juce::StringArray args { "--signal", signal, "--seconds", "1", "--channels", juce::String (channels), "--out", out.getFullPathName() };
    args.addArray (extraArgs);
    for (const auto& setting : settings)
        args.addArray ({ "--set", setting });

    const auto run = runHost ("render", args);
    EXPECT_EQ (run.exitCode, 0) << run.output;

    juce::AudioBuffer<float> audio;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    if (reader != nullptr)
    {
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

// Level in dB of the last window against the generated sine's amplitude of 0.5; measured after a
// settling time, since a host may deliver the parameters only with the first processed block.
double settledLevelDb (const juce::AudioBuffer<float>& audio, int channel)
{
    const int start = audio.getNumSamples() - kWindow;
    const double rms = audio.getRMSLevel (channel, start, kWindow);
    return 20.0 * std::log10 (rms * std::sqrt (2.0) / 0.5);
}

double designedDb (const BandSettings& band, double probe)
{
    return bandMagnitudeDb (designBand (band, kRate), probe, kRate);
}

struct RenderCase
{
    const char* name;
    const char* signal;
    juce::StringArray settings;
    int channels;
    double expectedDb;
};

TEST (Render, BandsShapeTheRenderedAudio)
{
    const std::vector<RenderCase> cases {
        { "flat", "sine:1000", {}, 2, 0.0 },
        { "bell", "sine:1000",
          { "Band 1 Shape=Bell", "Band 1 Frequency=1000", "Band 1 Gain=12", "Band 1 Q=1", "Band 1 In use=On" }, 2, 12.0 },
        { "bell-mono", "sine:1000",
          { "Band 1 Shape=Bell", "Band 1 Frequency=1000", "Band 1 Gain=12", "Band 1 Q=1", "Band 1 In use=On" }, 1, 12.0 },
        { "low-cut", "sine:250",
          { "Band 4 Shape=Low Cut", "Band 4 Frequency=1000", "Band 4 Slope=24 dB/oct", "Band 4 Q=0.707", "Band 4 In use=On" }, 2,
          designedDb (makeBand (FilterShape::LowCut, 1000.0, 0.0, 0.707, 24), 250.0) },
        { "output", "sine:1000", { "Output=-12" }, 2, -12.0 },
    };

    for (const auto& c : cases)
    {
        const auto audio = render (c.name, c.signal, c.settings, c.channels);
        ASSERT_EQ (audio.getNumChannels(), c.channels) << c.name;
        ASSERT_EQ (audio.getNumSamples(), 48000) << c.name;
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (settledLevelDb (audio, ch), c.expectedDb, 0.05) << c.name << " channel " << ch;
    }
}

TEST (Render, BypassGivesTheInputBack)
{
    const juce::StringArray boost { "Band 1 Shape=Bell", "Band 1 Frequency=1000", "Band 1 Gain=12", "Band 1 In use=On", "Output=6" };
    auto bypassed = boost;
    bypassed.add ("Bypass=On");

    const auto flat = render ("bypass-flat", "sine:1000", {});
    const auto out = render ("bypass-on", "sine:1000", bypassed);
    ASSERT_EQ (out.getNumSamples(), flat.getNumSamples());
    // Once the crossfade has settled (well within half a second), every sample is the input's.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 24000; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), flat.getSample (ch, i)) << "channel " << ch << " sample " << i;

    // The flat render is the input itself: a sine of amplitude 0.5.
    EXPECT_NEAR (flat.getMagnitude (0, 0, flat.getNumSamples()), 0.5f, 1e-4f);
    EXPECT_NEAR (flat.getSample (0, 12), 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 12 * 1000 / kRate)), 1e-7f);
}
} // namespace

TEST (Render, SettingsAfterAProgramOutlastTheFirstBlock)
{
    // Telephone's output is -3 dB; the setting to +6 dB must still hold at the end of the render.
    const auto programOnly = render ("program", "sine:1000", {}, 2, { "--program", "31" });
    const auto programAndSetting = render ("program-set", "sine:1000", { "Output=6" }, 2, { "--program", "31" });
    ASSERT_GT (programOnly.getNumSamples(), kWindow);
    ASSERT_GT (programAndSetting.getNumSamples(), kWindow);
    EXPECT_NEAR (settledLevelDb (programAndSetting, 0) - settledLevelDb (programOnly, 0), 9.0, 0.05);
}
} // namespace velqor
