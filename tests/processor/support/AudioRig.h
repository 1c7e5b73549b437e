#pragma once

#include "processor/EQProcessor.h"
#include "processor/FilterDesign.h"

#include <cmath>
#include <complex>
#include <functional>

namespace velqor
{
// Drives an EQProcessor the way a host does and measures what comes out.
class AudioRig
{
public:
    using Signal = std::function<float (int channel, int index)>;

    AudioRig (double rate, int channels, int block = 512) : sampleRate (rate), numChannels (channels), blockSize (block)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = set;
        layout.outputBuses.getReference (0) = set;
        processor.setBusesLayout (layout);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Processes numSamples of the signal (continuing its time axis) and returns the output.
    juce::AudioBuffer<float> run (const Signal& signal, int numSamples)
    {
        juce::AudioBuffer<float> out (numChannels, numSamples);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int count = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block (numChannels, count);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < count; ++i)
                    block.setSample (ch, i, signal (ch, position + i));
            processor.processBlock (block, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                out.copyFrom (ch, start, block, ch, 0, count);
            position += count;
        }
        return out;
    }

    juce::AudioBuffer<float> runSeconds (const Signal& signal, double seconds)
    {
        return run (signal, static_cast<int> (std::lround (seconds * sampleRate)));
    }

    // A sine at freq with the given amplitude per channel.
    Signal sine (double freq, double leftAmplitude, double rightAmplitude) const
    {
        const double rate = sampleRate;
        return [=] (int channel, int index)
        {
            const double amplitude = channel == 0 ? leftAmplitude : rightAmplitude;
            return static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * freq * index / rate));
        };
    }

    // The complex amplitude of a sine at freq in the last `count` samples of a channel, by a least-squares
    // fit of sine and cosine: a sin + b cos is returned as a + jb, so phase shifts stay visible.
    std::complex<double> tone (const juce::AudioBuffer<float>& audio, int channel, double freq, int count) const
    {
        const int start = audio.getNumSamples() - count;
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        for (int i = start; i < audio.getNumSamples(); ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * freq * (position - audio.getNumSamples() + i) / sampleRate;
            const double s = std::sin (phase), c = std::cos (phase);
            const double y = audio.getSample (channel, i);
            ss += s * s;
            cc += c * c;
            sc += s * c;
            ys += y * s;
            yc += y * c;
        }
        const double det = ss * cc - sc * sc;
        return { (ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det };
    }

    // The response that designBand promises for the band's settings at freq. A sine through it leaves
    // as |H| sin(wt + arg H) = Re(H) sin + Im(H) cos, which tone() reports as H itself.
    std::complex<double> designed (const BandSettings& band, double freq) const
    {
        const auto cascade = designBand (band, sampleRate);
        std::complex<double> h = 1.0;
        for (int s = 0; s < cascade.numSections; ++s)
            h *= cascade.sections[static_cast<size_t> (s)].response (freq, sampleRate);
        return h;
    }

    void setBand (int band, const BandSettings& settings)
    {
        processor.setBandParameter (band, BandParam::type, static_cast<float> (settings.type));
        processor.setBandParameter (band, BandParam::freq, static_cast<float> (settings.freq));
        processor.setBandParameter (band, BandParam::gain, static_cast<float> (settings.gain));
        processor.setBandParameter (band, BandParam::q, static_cast<float> (settings.q));
        processor.setBandParameter (band, BandParam::slope, static_cast<float> (slopeChoiceIndex (settings.slopeDbPerOct)));
        processor.setBandParameter (band, BandParam::place, static_cast<float> (settings.place));
        processor.setBandParameter (band, BandParam::on, settings.on ? 1.0f : 0.0f);
        processor.setBandParameter (band, BandParam::used, settings.used ? 1.0f : 0.0f);
    }

    void setParameter (const char* id, float plainValue)
    {
        auto* parameter = processor.parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    EQProcessor processor;
    double sampleRate;
    int numChannels;
    int blockSize;
    int position = 0;
    juce::MidiBuffer midi;
};

inline double toDb (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}
} // namespace velqor
