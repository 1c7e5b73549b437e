#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// What came out of a stream: enough to tell a click from a smooth change of a sine's level.
struct StreamMeasure
{
    long long samples = 0;
    // The largest |y[n] - y[n-1]|, and the largest |y[n] - 2 y[n-1] + y[n-2]|: for a sine of
    // frequency w (radians a sample) and level A the bend stays below A w^2, however the level
    // glides, while a jump of the output shows as a bend as large as the jump.
    double largestStep = 0.0, largestBend = 0.0;
    long long largestBendAt = 0;
};

// A sine streamed through the processor in real time on a thread of its own, as a DAW's audio
// thread streams a track. The controller's edits reach the processor as parameter changes in the
// next block, as a DAW passes them on.
class AudioStream
{
public:
    AudioStream (Steinberg::Vst::IAudioProcessor& processor, double sampleRate, int blockSize, double frequency);
    ~AudioStream();

    AudioStream (const AudioStream&) = delete;
    AudioStream& operator= (const AudioStream&) = delete;

    void queueEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);

    // Keeps the audio thread between two blocks for as long as the lock is held, as a DAW holds
    // its process lock while it deactivates and re-activates a plug-in.
    std::unique_lock<std::mutex> holdBetweenBlocks() { return std::unique_lock<std::mutex> (processing); }

    StreamMeasure measure() const;

private:
    void run();
    void processBlock (std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> edits);

    Steinberg::Vst::IAudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    const double frequency;
    long long position = 0;
    double before = 0.0, beforeThat = 0.0;

    std::mutex processing;
    mutable std::mutex shared;
    std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> pendingEdits;
    StreamMeasure measured;

    std::atomic<bool> stopping { false };
    std::thread thread;
};
