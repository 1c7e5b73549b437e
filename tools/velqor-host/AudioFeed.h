#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Streams a signal through the instance in real time on a thread of its own, as a DAW's audio
// thread does while the editor is open, looping at the end, so that meters and analysers move.
class AudioFeed : private juce::Thread
{
public:
    AudioFeed (juce::AudioPluginInstance& instance, juce::AudioBuffer<float> signal, double sampleRate, int blockSize);
    ~AudioFeed() override;

    // Sets the layout for the signal's channels, prepares the instance and starts streaming.
    bool start (juce::String& error);

private:
    void run() override;

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> signal, block;
    double sampleRate;
    int blockSize;
    bool prepared = false;
};
