#pragma once

#include "processor/BandSettings.h"

// The real-time filter core. Placeholder until the processing chain lands: it passes audio through.
class EQEngine
{
public:
    void prepare (double newSampleRate, const BandSnapshot& bands, double outputDb, bool bypassed) noexcept
    {
        juce_ignore (outputDb, bypassed);
        sampleRate = newSampleRate;
        currentBands = targetBands = bands;
    }

    void process (float* const* channels, int numChannels, int numSamples) noexcept { juce_ignore (channels, numChannels, numSamples); }

    BandSnapshot currentBands = makeFlatBands();
    BandSnapshot targetBands = makeFlatBands();
    double sampleRate = 48000.0;

private:
    template <typename... T> static void juce_ignore (const T&...) noexcept {}
};
