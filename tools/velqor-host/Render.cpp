#include "Render.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
bool readInput (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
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
    if (reader->numChannels < 1 || reader->numChannels > 2 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "the input must be a mono or stereo WAV file";
        return false;
    }
    audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool generateSignal (const CommandLine& cl, const juce::String& kind, juce::AudioBuffer<float>& audio, juce::String& error)
{
    const bool isSine = kind.startsWith ("sine:");
    const double sineHz = kind.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    if (! (kind == "noise" || kind == "impulse" || kind == "silence" || (isSine && sineHz > 0.0)))
    {
        error = "unknown signal: " + kind;
        return false;
    }

    audio.setSize (cl.channels, juce::roundToInt (cl.seconds * cl.sampleRate));
    audio.clear();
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
} // namespace

bool loadInputAudio (const CommandLine& cl, const juce::String& signalKind, juce::AudioBuffer<float>& audio,
                     double& sampleRate, juce::String& error)
{
    sampleRate = cl.sampleRate;
    return cl.input.has_value() ? readInput (*cl.input, audio, sampleRate, error) : generateSignal (cl, signalKind, audio, error);
}

bool prepareForAudio (juce::AudioPluginInstance& instance, int channels, double sampleRate, int blockSize, juce::String& error)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    // A side-chain input stays unconnected.
    for (int bus = 1; bus < instance.getBusCount (true); ++bus)
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (set);
    if (! instance.setBusesLayout (layout))
    {
        error = "the plug-in refuses the " + set.getDescription() + " layout";
        return false;
    }
    instance.prepareToPlay (sampleRate, blockSize);
    return true;
}

bool renderToFile (juce::AudioPluginInstance& instance, const CommandLine& cl, juce::String& error)
{
    juce::AudioBuffer<float> audio;
    double sampleRate = cl.sampleRate;
    if (! loadInputAudio (cl, cl.signal, audio, sampleRate, error)
        || ! prepareForAudio (instance, audio.getNumChannels(), sampleRate, cl.blockSize, error))
        return false;

    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += cl.blockSize)
    {
        const int count = std::min (cl.blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, count);
        instance.processBlock (block, midi);
    }
    instance.releaseResources();

    return writeOutput (*cl.output, audio, sampleRate, error);
}
