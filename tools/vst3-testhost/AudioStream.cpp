/*
 * Streams a sine through a VST 3 audio processor on a thread of its own, paced to real time, and
 * measures the left output for clicks. The constructor starts run. For each block, run swaps out
 * the edits queued by queueEdit, hands them to processBlock as parameter changes at sample 0, and
 * sleeps until the block's deadline; the destructor sets stopping and joins. The mutex shared
 * guards the pending edits and the measurement. The mutex processing is held for each whole block,
 * so holdBetweenBlocks can keep the thread between two blocks.
 */
#include "AudioStream.h"

#include "ComObject.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double kLevel = 0.25;

// One parameter's change in a block, at its start.
class ValueAtStart final : public ComObject<Vst::IParamValueQueue>
{
public:
    // Each queue holds exactly one point, at sample offset 0, so the new value applies from the
    // block's first sample.
    ValueAtStart (Vst::ParamID changed, Vst::ParamValue newValue) : id (changed), value (newValue) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
    {
        if (index != 0)
            return kInvalidArgument;
        sampleOffset = 0;
        pointValue = value;
        return kResultOk;
    }

    // The plug-in may only read these changes; adding points is refused.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    const Vst::ParamID id;
    const Vst::ParamValue value;
};

class BlockChanges final : public ComObject<Vst::IParameterChanges>
{
public:
    explicit BlockChanges (const std::map<Vst::ParamID, Vst::ParamValue>& edits)
    {
        // One queue for each edited parameter, in ascending ParamID order as the map iterates.
        for (const auto& [id, value] : edits)
            queues.push_back (owned (new ValueAtStart (id, value)));
    }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::vector<IPtr<ValueAtStart>> queues;
};
} // namespace

AudioStream::AudioStream (Vst::IAudioProcessor& p, double rate, int size, double hz)
    : processor (p), sampleRate (rate), blockSize (size), frequency (hz)
{
    // The thread starts in the body, so every member, the edit map and both mutexes included,
    // exists before run touches it.
    thread = std::thread ([this] { run(); });
}

AudioStream::~AudioStream()
{
    // The loop checks stopping once per block, so the join waits at most for the current block and
    // its sleep.
    stopping = true;
    thread.join();
}

void AudioStream::queueEdit (Vst::ParamID id, Vst::ParamValue value)
{
    const std::lock_guard<std::mutex> guard (shared);
    // A later edit of the same parameter before the next block replaces the earlier one; only the
    // last value reaches the processor.
    pendingEdits[id] = value;
}

StreamMeasure AudioStream::measure() const
{
    const std::lock_guard<std::mutex> guard (shared);
    return measured;
}

void AudioStream::run()
{
    const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
    const auto start = std::chrono::steady_clock::now();
    for (long long block = 1; ! stopping; ++block)
    {
        std::map<Vst::ParamID, Vst::ParamValue> edits;
        {
            const std::lock_guard<std::mutex> guard (shared);
            // Swapping under the lock empties the queue in one step; edits that arrive while the
            // block runs wait for the next block.
            edits.swap (pendingEdits);
        }
        {
            const std::lock_guard<std::mutex> guard (processing);
            processBlock (std::move (edits));
        }
        // Deadlines count from the start, not from the last wake-up, so oversleeping does not add
        // up. 512 samples at 48000 Hz take 10.67 ms, so block 3 ends at 32 ms. After a late block
        // sleep_until returns at once, and the blocks that follow catch up.
        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime * block));
    }
}

void AudioStream::processBlock (std::map<Vst::ParamID, Vst::ParamValue> edits)
{
    std::vector<float> left (static_cast<size_t> (blockSize)), right (left.size()), outLeft (left.size()), outRight (left.size());
    // The phase continues from position, so blocks join without a jump; 1000 Hz at 48000 Hz
    // advances 0.1309 radians a sample.
    const double step = 2.0 * M_PI * frequency / sampleRate;
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = static_cast<float> (kLevel * std::sin (step * static_cast<double> (position + static_cast<long long> (i))));

    float* inputs[] { left.data(), right.data() };
    float* outputs[] { outLeft.data(), outRight.data() };
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = output.numChannels = 2;
    input.channelBuffers32 = inputs;
    output.channelBuffers32 = outputs;

    const auto changes = owned (new BlockChanges (edits));
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = changes;
    processor.process (data);

    // Only the left output is measured. before and beforeThat carry over between blocks, so steps
    // and bends across a block boundary count too. A step needs one earlier sample and a bend
    // needs two, and largestBendAt is the sample's index from the start of the stream.
    const std::lock_guard<std::mutex> guard (shared);
    for (const float sample : outLeft)
    {
        const double y = sample;
        if (measured.samples >= 1)
            measured.largestStep = std::max (measured.largestStep, std::abs (y - before));
        const double bend = std::abs (y - 2.0 * before + beforeThat);
        if (measured.samples >= 2 && bend > measured.largestBend)
        {
            measured.largestBend = bend;
            measured.largestBendAt = measured.samples;
        }
        beforeThat = before;
        before = y;
        ++measured.samples;
    }
    position += blockSize;
}
