// processBlock runs on the host's audio thread: it must never touch the heap. This executable
// replaces the global allocation functions with counting ones and guards every processBlock call.

#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> guarding { false };
std::atomic<int> heapCalls { 0 };

void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    if (guarding.load())
        ++heapCalls;
    const std::size_t bytes = size == 0 ? 1 : size;
    return alignment > alignof (std::max_align_t) ? std::aligned_alloc (alignment, (bytes + alignment - 1) / alignment * alignment)
                                                  : std::malloc (bytes);
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (void* p = allocate (size, alignment))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr && guarding.load())
        ++heapCalls;
    std::free (p);
}

// Counts the heap calls made while `body` runs.
template <typename Body>
int heapCallsDuring (Body&& body)
{
    heapCalls = 0;
    guarding = true;
    body();
    guarding = false;
    return heapCalls.load();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace
{
TEST (RealtimeSafety, TheGuardSeesHeapCalls)
{
    EXPECT_EQ (heapCallsDuring ([] { delete new int (3); }), 2);
}

TEST (RealtimeSafety, ProcessBlockNeverTouchesTheHeap)
{
    for (const int channels : { 2, 1 })
    {
        AudioRig rig (44100.0, channels);
        auto& p = rig.processor;
        juce::AudioBuffer<float> block (channels, 512);

        // Each step edits between blocks, as the message thread does, then runs guarded blocks.
        const std::vector<std::function<void()>> edits {
            [&] { p.analyzerActive = true; },
            [&] { p.addBand (static_cast<int> (FilterShape::Bell), 1000.0, 6.0, 2.0); },
            [&] { p.addBand (static_cast<int> (FilterShape::LowCut), 80.0, 0.0, 0.707); },
            [&] { p.addBand (static_cast<int> (FilterShape::TiltShelf), 2000.0, -4.0, 0.7); },
            [&] { p.setBandParameter (0, "freq", 3000.0f); p.setBandParameter (0, "gain", -9.0f); p.setBandParameter (0, "q", 5.0f); },
            [&] { p.setBandParameter (1, "slope", 5.0f); },
            [&] { p.setBandParameter (0, "type", static_cast<float> (FilterShape::Notch)); },
            [&] { p.setBandParameter (2, "place", static_cast<float> (StereoPlacement::Mid)); },
            [&] { p.soloBand = 1; },
            [&] { p.soloBand = 2; },
            [&] { p.soloBand = -1; },
            [&] { p.setBandParameter (2, "on", 0.0f); },
            [&] { rig.setParameter ("bypass", 1.0f); },
            [&] { rig.setParameter ("output", -12.0f); rig.setParameter ("bypass", 0.0f); },
            [&] { p.removeBand (1); },
            [&] { p.addBand (static_cast<int> (FilterShape::HighCut), 9000.0, 0.0, 1.0); },
            [&] { p.analyzerActive = false; },
        };

        int position = 0;
        for (size_t step = 0; step < edits.size(); ++step)
        {
            edits[step]();
            for (int b = 0; b < 12; ++b)
            {
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (ch, i, 0.3f * static_cast<float> (std::sin (0.05 * (position + i) * (ch + 1))));
                position += block.getNumSamples();
                const int calls = heapCallsDuring ([&] { p.processBlock (block, rig.midi); });
                ASSERT_EQ (calls, 0) << channels << " channels, after edit " << step << ", block " << b;
            }
        }
    }
}
} // namespace
