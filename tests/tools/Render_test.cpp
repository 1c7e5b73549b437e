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
// Render rate for the generated sine and for the WAV files written here; a one-second render at
// this rate gives the 48000 samples the tests assert.
constexpr double kRate = 48000.0;
// 9600 samples is 0.2 s: 200 periods at 1000 Hz and 50 at 250 Hz, so a window's RMS is exactly
// amplitude/√2 with no partial-period error.
constexpr int kWindow = 9600; // whole periods of every probe below

// Runs the host's render command and reads the WAV back. If the file cannot be read, it returns an
// empty buffer with 0 channels, so the caller's channel-count assertion fails instead of indexing
// missing data.
juce::AudioBuffer<float> render (const juce::String& name, const juce::String& signal, const juce::StringArray& settings,
                                 int channels = 2, const juce::StringArray& extraArgs = {})
{
    // One file per case name, so cases in a loop never read each other's output.
    const auto out = testWorkDirectory().getChildFile ("render-" + name + ".wav");
    juce::StringArray args { "--signal", signal, "--seconds", "1", "--channels", juce::String (channels), "--out", out.getFullPathName() };
    args.addArray (extraArgs);
    // Settings go after extraArgs, so each --set follows any --program passed in extraArgs on the
    // command line.
    for (const auto& setting : settings)
        args.addArray ({ "--set", setting });

    const auto run = runHost ("render", args);
    // EXPECT rather than ASSERT: reading still goes ahead, so a failed run also shows up in the
    // caller's channel and length checks.
    EXPECT_EQ (run.exitCode, 0) << run.output;

    juce::AudioBuffer<float> audio;
    juce::WavAudioFormat wav;
    // The reader takes the stream released from the unique_ptr; the true argument has the reader
    // delete it if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    if (reader != nullptr)
    {
        // Sized from the file itself, so the callers' checks see the channel count and length the
        // host actually wrote.
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

// A WAV file of a sine on every channel, for --in and --sidechain.
juce::File writeSine (const juce::String& name, int channels, double hz, float amplitude, double seconds, double rate = kRate)
{
    // Sample count is seconds × rate, rounded: 1.0 s gives 48000, 0.5 s gives 24000, and 0.1 s at
    // 44100 Hz gives 4410.
    juce::AudioBuffer<float> audio (channels, juce::roundToInt (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));

    const auto file = testWorkDirectory().getChildFile (name + ".wav");
    // The earlier file is deleted first, because a JUCE file output stream on an existing file
    // appends to it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, static_cast<unsigned int> (channels), 32, {}, 0));
    EXPECT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())) << name;
    return file;
}

// Level in dB of the last window against the generated sine's amplitude of 0.5; measured after a
// settling time, since a host may deliver the parameters only with the first processed block.
double settledLevelDb (const juce::AudioBuffer<float>& audio, int channel)
{
    // With 48000 samples, start is 38400: the last 0.2 s of the render.
    const int start = audio.getNumSamples() - kWindow;
    const double rms = audio.getRMSLevel (channel, start, kWindow);
    // RMS × √2 is a sine's peak, and dividing by 0.5 gives the gain. A 12 dB boost gives a peak of
    // about 1.99, and 1.99/0.5 ≈ 3.98, which is 12 dB.
    return 20.0 * std::log10 (rms * std::sqrt (2.0) / 0.5);
}

// Expected gain taken from the processor's own filter design at kRate, so the low-cut case is
// checked against the designed response at the probe frequency.
double designedDb (const BandSettings& band, double probe)
{
    return bandMagnitudeDb (designBand (band, kRate), probe, kRate);
}

// One render per case; expectedDb must hold on every channel.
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
        // The channel count is passed through, so the mono case checks that the host renders one
        // channel.
        const auto audio = render (c.name, c.signal, c.settings, c.channels);
        ASSERT_EQ (audio.getNumChannels(), c.channels) << c.name;
        ASSERT_EQ (audio.getNumSamples(), 48000) << c.name;
        // 0.05 dB tolerance on each channel, measured over the settled last window.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (settledLevelDb (audio, ch), c.expectedDb, 0.05) << c.name << " channel " << ch;
    }
}

TEST (Render, BypassGivesTheInputBack)
{
    const juce::StringArray boost { "Band 1 Shape=Bell", "Band 1 Frequency=1000", "Band 1 Gain=12", "Band 1 In use=On", "Output=6" };
    // Same boost plus Bypass=On. Exact sample equality with the flat render below shows both the
    // bell and the +6 dB output are taken out completely.
    auto bypassed = boost;
    bypassed.add ("Bypass=On");

    const auto flat = render ("bypass-flat", "sine:1000", {});
    const auto out = render ("bypass-on", "sine:1000", bypassed);
    // From sample 24000, half way through the render, each sample must match the flat render bit
    // for bit.
    ASSERT_EQ (out.getNumSamples(), flat.getNumSamples());
    // Once the crossfade has settled (well within half a second), every sample is the input's.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 24000; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), flat.getSample (ch, i)) << "channel " << ch << " sample " << i;

    // The flat render is the input itself: a sine of amplitude 0.5.
    EXPECT_NEAR (flat.getMagnitude (0, 0, flat.getNumSamples()), 0.5f, 1e-4f);
    // At sample 12 the phase is 2π·12·1000/48000 = π/2, so the expected value is the peak, 0.5.
    // This checks that the flat output is neither delayed nor inverted.
    EXPECT_NEAR (flat.getSample (0, 12), 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 12 * 1000 / kRate)), 1e-7f);
}
} // namespace

// A Bell at 0 dB whose dynamic part cuts 12 dB once its detector hears more than -18 dB (threshold
// -30 and the knee): what it listens to decides whether the main tone is cut.
TEST (Render, TheSideChainFileDrivesADynamicBand)
{
    // The settings differ only in Detector, so each case changes only what the band listens to and
    // which files are given.
    const auto dynamicBell = [] (const char* detector)
    {
        return juce::StringArray { "Band 1 In use=On", "Band 1 Shape=Bell", "Band 1 Frequency=1000", "Band 1 Gain=0",
                                   "Band 1 Dynamic=On", "Band 1 Threshold=-30", "Band 1 Range=-12",
                                   "Band 1 Detector=" + juce::String (detector) };
    };
    constexpr float quiet = 0.01f, loud = 0.9f; // a sine's detected level: about -46 and -7 dB

    const struct
    {
        const char* name;
        float mainAmplitude;
        int mainChannels;
        int sideChannels; // 0: no --sidechain
        float sideAmplitude;
        const char* detector;
        double expectedDb;
    } cases[] {
        { "stereo side-chain", quiet, 2, 2, loud, "Side-chain", -12.0 },
        { "mono side-chain", quiet, 2, 1, loud, "Side-chain", -12.0 },
        { "mono main, stereo side-chain", quiet, 1, 2, loud, "Side-chain", -12.0 },
        { "no side-chain given", quiet, 2, 0, 0.0f, "Side-chain", 0.0 },
        { "own range ignores the side-chain", quiet, 2, 2, loud, "Own range", 0.0 },
        { "a silent side-chain outweighs a loud input", 0.5f, 2, 2, 0.0f, "Side-chain", 0.0 },
        { "without one the band hears its own range", 0.5f, 2, 0, 0.0f, "Side-chain", -12.0 },
    };

    for (const auto& c : cases)
    {
        // For example, "mono main, stereo side-chain" becomes "mono-main-stereo-side-chain" and is
        // used for file names.
        const auto name = juce::String (c.name).replaceCharacter (' ', '-').removeCharacters (",");
        const auto main = writeSine (name + "-main", c.mainChannels, 1000.0, c.mainAmplitude, 1.0);
        juce::StringArray args { "--in", main.getFullPathName() };
        if (c.sideChannels > 0)
            args.addArray ({ "--sidechain", writeSine (name + "-side", c.sideChannels, 1000.0, c.sideAmplitude, 1.0).getFullPathName() });

        // Channels are passed as 2, yet the assertion below expects mainChannels, so the output's
        // channel count must follow the --in file.
        const auto audio = render (name, "noise", dynamicBell (c.detector), 2, args);
        ASSERT_EQ (audio.getNumChannels(), c.mainChannels) << c.name;
        ASSERT_EQ (audio.getNumSamples(), 48000) << c.name;
        for (int ch = 0; ch < c.mainChannels; ++ch)
            EXPECT_NEAR (settledLevelDb (audio, ch) - 20.0 * std::log10 (c.mainAmplitude / 0.5), c.expectedDb, 0.1) << c.name << " channel " << ch;
    }

    // A side-chain shorter than the input goes on as silence: the cut lets go once it ends.
    const auto main = writeSine ("short-side-main", 2, 1000.0, quiet, 1.0);
    // A 0.5 s side-chain lasts 24000 samples, half of the one-second main input.
    const auto side = writeSine ("short-side", 2, 1000.0, loud, 0.5);
    const auto audio = render ("short-side", "noise", dynamicBell ("Side-chain"), 2,
                               { "--in", main.getFullPathName(), "--sidechain", side.getFullPathName() });
    ASSERT_EQ (audio.getNumSamples(), 48000);
    // Level of the window ending at end, referenced to the main input's amplitude quiet.
    const auto levelDb = [&audio] (int end) { return 20.0 * std::log10 (audio.getRMSLevel (0, end - kWindow, kWindow) * std::sqrt (2.0) / quiet); };
    // Samples 14400–24000 lie inside the side-chain, so the cut holds; samples 38400–48000 lie
    // after its end, so the band is back at 0 dB.
    EXPECT_NEAR (levelDb (24000), -12.0, 0.1);
    EXPECT_NEAR (levelDb (48000), 0.0, 0.1);
}

TEST (Render, SideChainFilesThatCannotBeUsed)
{
    const auto textFile = testWorkDirectory().getChildFile ("not-audio.wav");
    // A file that exists and has a .wav name but no WAV content.
    textFile.replaceWithText ("not a WAV file");
    const struct
    {
        juce::String file;
        const char* message;
    } cases[] {
        { "/nonexistent/side.wav", "cannot read WAV file /nonexistent/side.wav" },
        { textFile.getFullPathName(), "cannot read WAV file" },
        { writeSine ("side-44k1", 2, 1000.0, 0.5f, 0.1, 44100.0).getFullPathName(),
          "the side-chain's sample rate is 44100 Hz, the input's 48000 Hz: they must be the same" },
        { writeSine ("side-3ch", 3, 1000.0, 0.5f, 0.1).getFullPathName(), "the side-chain must be a mono or stereo WAV file" },
    };

    const auto output = testWorkDirectory().getChildFile ("side-refused.wav");
    for (const auto& c : cases)
    {
        // Removed before each run so that the exists() check reflects only this refusal.
        output.deleteFile();
        const auto run = runHost ("render", { "--signal", "noise", "--seconds", "0.1", "--sidechain", c.file, "--out", output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << c.file;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (output.exists()) << c.file;
    }
}

TEST (Render, SettingsAfterAProgramOutlastTheFirstBlock)
{
    // Telephone's output is -3 dB; the setting to +6 dB must still hold at the end of the render.
    const auto programOnly = render ("program", "sine:1000", {}, 2, { "--program", "31" });
    // render puts the settings after extraArgs, so Output=6 comes after --program 31 and must win
    // over the program's output.
    const auto programAndSetting = render ("program-set", "sine:1000", { "Output=6" }, 2, { "--program", "31" });
    // More than kWindow samples is needed for settledLevelDb's start to be non-negative.
    ASSERT_GT (programOnly.getNumSamples(), kWindow);
    ASSERT_GT (programAndSetting.getNumSamples(), kWindow);
    // Expected difference: +6 − (−3) = 9 dB.
    EXPECT_NEAR (settledLevelDb (programAndSetting, 0) - settledLevelDb (programOnly, 0), 9.0, 0.05);
}
} // namespace velqor
