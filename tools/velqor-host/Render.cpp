/*
 * Renders audio offline through the hosted plug-in. The input comes from a WAV file or a generated
 * test signal, and an optional side-chain WAV is matched to it in rate and length. The plug-in's
 * buses are set to fit both, and one joined buffer is processed in place block by block. Its main
 * channels are then written out as a WAV file. loadInputAudio and layoutFor are also used by the
 * editor and layout reports.
 */
#include "Render.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// `what` names the file in messages: "input" or "side-chain".
bool readWav (const juce::File& file, const juce::String& what, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto stream = file.createInputStream())
        reader.reset (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = "cannot read WAV file " + file.getFullPathName();
        return false;
    }
    // More than two channels, or more samples than an int can index, are refused because the
    // buffer is sized in ints.
    if (reader->numChannels < 1 || reader->numChannels > 2 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "the " + what + " must be a mono or stereo WAV file";
        return false;
    }
    audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // The file's own rate replaces what the caller passed, so a WAV input sets the rate of the
    // whole render.
    sampleRate = reader->sampleRate;
    return true;
}

bool generateSignal (const CommandLine& cl, const juce::String& kind, juce::AudioBuffer<float>& audio, juce::String& error)
{
    const bool isSine = kind.startsWith ("sine:");
    // "sine:440" gives 440. A missing or non-numeric frequency reads as 0 and is refused below, as
    // is any other kind.
    const double sineHz = kind.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    if (! (kind == "noise" || kind == "impulse" || kind == "silence" || (isSine && sineHz > 0.0)))
    {
        error = "unknown signal: " + kind;
        return false;
    }

    // The length is rounded from seconds times rate, so 2 s at 48000 Hz gives 96000 samples;
    // "silence" leaves them all at zero.
    audio.setSize (cl.channels, juce::roundToInt (cl.seconds * cl.sampleRate));
    audio.clear();
    // The fixed seed makes the noise identical on every run.
    juce::Random random (1);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        float value = 0.0f;
        if (kind == "noise")
            value = (random.nextFloat() * 2.0f - 1.0f) * 0.25f;
        else if (kind == "impulse")
            value = i == 0 ? 1.0f : 0.0f;
        else if (isSine)
            value = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * i * sineHz / cl.sampleRate));

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.setSample (ch, i, value);
    }
    return true;
}

bool writeOutput (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // The file is deleted first because the framework's file stream writes from the end of an
    // existing file, which would leave the old bytes in front of the new WAV.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr)
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV file " + file.getFullPathName();
        return false;
    }
    stream.release(); // the writer owns the stream now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "cannot write WAV file " + file.getFullPathName();
        return false;
    }
    return true;
}

// The side-chain file, at the rate of the audio it accompanies, cut or padded with silence to its length.
bool loadSideChain (const juce::File& file, double sampleRate, int numSamples, juce::AudioBuffer<float>& sideChain, juce::String& error)
{
    double fileRate = 0.0;
    juce::AudioBuffer<float> audio;
    if (! readWav (file, "side-chain", audio, fileRate, error))
        return false;
    // The rates must match exactly because nothing here resamples.
    if (fileRate != sampleRate)
    {
        error = "the side-chain's sample rate is " + juce::String (fileRate) + " Hz, the input's " + juce::String (sampleRate)
                + " Hz: they must be the same";
        return false;
    }
    sideChain.setSize (audio.getNumChannels(), numSamples);
    sideChain.clear();
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        sideChain.copyFrom (ch, 0, audio, ch, 0, std::min (numSamples, audio.getNumSamples()));
    return true;
}
} // namespace

bool loadInputAudio (const CommandLine& cl, const juce::String& signalKind, juce::AudioBuffer<float>& audio,
                     double& sampleRate, juce::String& error)
{
    sampleRate = cl.sampleRate;
    return cl.input.has_value() ? readWav (*cl.input, "input", audio, sampleRate, error) : generateSignal (cl, signalKind, audio, error);
}

juce::AudioProcessor::BusesLayout layoutFor (const juce::AudioPluginInstance& instance, int channels, int sideChainChannels)
{
    // Only a count of one gives mono; any other count asks for stereo.
    const auto monoOrStereo = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    // A layout must name every bus the plug-in has; a second input bus is its side-chain, off unless fed.
    auto layout = instance.getBusesLayout();
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int bus = 0; bus < buses->size(); ++bus)
            buses->getReference (bus) = juce::AudioChannelSet::disabled();
    layout.inputBuses.getReference (0) = monoOrStereo (channels);
    layout.outputBuses.getReference (0) = monoOrStereo (channels);
    // With no second input bus the side-chain request is dropped here; prepareForAudio refuses
    // such a request before calling this.
    if (sideChainChannels > 0 && layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = monoOrStereo (sideChainChannels);
    return layout;
}

bool prepareForAudio (juce::AudioPluginInstance& instance, int channels, int sideChainChannels, double sampleRate, int blockSize,
                      juce::String& error)
{
    if (sideChainChannels > 0 && instance.getBusCount (true) < 2)
    {
        error = "the plug-in has no side-chain input";
        return false;
    }
    const auto layout = layoutFor (instance, channels, sideChainChannels);
    if (! instance.setBusesLayout (layout))
    {
        error = "the plug-in refuses the " + layout.outputBuses[0].getDescription() + " layout"
                + (sideChainChannels > 0 ? " with a " + layout.inputBuses[1].getDescription() + " side-chain" : juce::String());
        return false;
    }
    // prepareToPlay is reached only once the layout is accepted, so the plug-in prepares for the
    // channels it will actually get.
    instance.prepareToPlay (sampleRate, blockSize);
    return true;
}

bool renderToFile (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error)
{
    juce::AudioBuffer<float> audio, sideChain;
    double sampleRate = cl.sampleRate;
    if (! loadInputAudio (cl, cl.signal, audio, sampleRate, error)
        || (cl.sideChain.has_value() && ! loadSideChain (*cl.sideChain, sampleRate, audio.getNumSamples(), sideChain, error))
        || ! prepareForAudio (instance, audio.getNumChannels(), sideChain.getNumChannels(), sampleRate, cl.blockSize, error))
        return false;

    // The plug-in takes its main channels first, then the side-chain's, in one buffer.
    const int mainChannels = audio.getNumChannels();
    // A stereo input with a mono side-chain gives three channels: 0 and 1 are main, 2 is the
    // side-chain.
    juce::AudioBuffer<float> io (mainChannels + sideChain.getNumChannels(), audio.getNumSamples());
    for (int ch = 0; ch < io.getNumChannels(); ++ch)
        io.copyFrom (ch, 0, ch < mainChannels ? audio : sideChain, ch < mainChannels ? ch : ch - mainChannels, 0, io.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < io.getNumSamples(); start += cl.blockSize)
    {
        const int count = std::min (cl.blockSize, io.getNumSamples() - start);
        // Each block refers into io's own samples without copying, so processing writes its result
        // back in place. For example, 100000 samples in blocks of 512 give 195 full blocks and a
        // last one of 160.
        juce::AudioBuffer<float> block (io.getArrayOfWritePointers(), io.getNumChannels(), start, count);
        instance.processBlock (block, midi);
    }
    instance.releaseResources();

    // Only the first mainChannels of io are written, again without copying, at the rate the input
    // set.
    const juce::AudioBuffer<float> output (io.getArrayOfWritePointers(), mainChannels, io.getNumSamples());
    return writeOutput (*cl.output, output, sampleRate, error);
}
