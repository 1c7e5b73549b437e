#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace velqor
{
// A single-producer, single-consumer queue of mono float samples from the audio thread to the
// editor's analyser. The consumer reads `buffer` directly through the regions of `fifo`.
class AnalyzerFifo
{
public:
    static constexpr int kCapacity = 65536;

    AnalyzerFifo() = default;

    // Audio thread only. `right` is null for a one-channel block; a stereo block is pushed as (L + R) / 2.
    // Samples that do not fit are dropped, never the queued older ones.
    void pushSamples (const float* left, const float* right, int numSamples) noexcept;

    juce::AbstractFifo fifo { kCapacity };
    std::vector<float> buffer = std::vector<float> (static_cast<size_t> (kCapacity), 0.0f);
};

// What the audio thread feeds the editor's analyser: the signal before and after the EQ, while
// the editor asks for it; and the signal after the EQ alone while the instance publishes it to
// the other instances.
struct AnalyzerFeed
{
    AnalyzerFifo preEq, postEq;
    std::atomic<bool> active { false };
    std::atomic<bool> publishing { false };
};
} // namespace velqor
