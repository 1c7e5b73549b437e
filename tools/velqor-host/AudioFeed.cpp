/*
 * Loops a signal through the plug-in instance in block-sized pieces on a thread of its own, paced
 * to the wall clock as an audio device would be. start prepares the instance for the signal's
 * channels, rate and block size, and only then starts the thread. The destructor stops the thread
 * before it releases the instance's resources, and it releases them only if start prepared the
 * instance.
 */
#include "AudioFeed.h"

#include "Render.h"

AudioFeed::AudioFeed (juce::AudioPluginInstance& instanceToFeed, juce::AudioBuffer<float> signalToPlay, double rate, int samplesPerBlock)
    : juce::Thread ("velqor-host audio"),
      instance (instanceToFeed),
      signal (std::move (signalToPlay)),
      block (signal.getNumChannels(), samplesPerBlock),
      sampleRate (rate),
      blockSize (samplesPerBlock)
{
}

AudioFeed::~AudioFeed()
{
    stopThread (2000);
    if (prepared)
        instance.releaseResources();
}

bool AudioFeed::start (juce::String& error)
{
    // An empty signal is refused here because run steps its read position modulo the sample count.
    if (signal.getNumSamples() == 0 || ! prepareForAudio (instance, signal.getNumChannels(), 0, sampleRate, blockSize, error))
        return false;
    prepared = true;
    return startThread();
}

void AudioFeed::run()
{
    juce::MidiBuffer midi;
    const double blockMs = 1000.0 * blockSize / sampleRate;
    double due = juce::Time::getMillisecondCounterHiRes();
    int position = 0;

    while (! threadShouldExit())
    {
        for (int i = 0; i < blockSize; ++i)
        {
            for (int ch = 0; ch < signal.getNumChannels(); ++ch)
                block.setSample (ch, i, signal.getSample (ch, position));
            position = (position + 1) % signal.getNumSamples();
        }
        instance.processBlock (block, midi);

        // Deadlines add up from the first one rather than from each wake: at 48000 Hz with 512
        // samples, a block is due every 10.67 ms. After a late block the wait is not positive, so
        // the next block follows at once until the schedule is caught up.
        due += blockMs;
        const auto wait = due - juce::Time::getMillisecondCounterHiRes();
        if (wait > 0.0)
            juce::Thread::wait (static_cast<int> (wait));
    }
}
