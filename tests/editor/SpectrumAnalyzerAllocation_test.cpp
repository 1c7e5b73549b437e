// The analysis runs 60 times a second in every open editor: once configured, a tick must not touch
// the heap. This executable puts counting wrappers in front of the C library's allocator, which
// operator new and the framework's heap blocks both end in, and counts the calls made on the test's
// own thread while a tick runs.

#include "editor/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
thread_local bool counting = false;
thread_local int heapCalls = 0;

void count (bool really) noexcept
{
    if (really && counting)
        ++heapCalls;
}

template <typename Body>
int heapCallsDuring (Body&& body)
{
    heapCalls = 0;
    counting = true;
    body();
    counting = false;
    return heapCalls;
}
} // namespace

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) { count (true); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { count (true); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { count (true); return __libc_realloc (p, size); }
void free (void* p) { count (p != nullptr); __libc_free (p); }
}

namespace
{
TEST (SpectrumAnalyzerAllocation, TheCounterSeesHeapCalls)
{
    EXPECT_EQ (heapCallsDuring ([]
    {
        int* volatile p = new int (3); // volatile: the compiler may not drop the pair
        delete p;
    }), 2);
}

TEST (SpectrumAnalyzerAllocation, ATickAllocatesNothingOnceConfigured)
{
    std::vector<float> block (8192);
    juce::Random random (7);
    for (auto& s : block)
        s = random.nextFloat() - 0.5f;

    for (int order = 11; order <= 14; ++order)
    {
        for (const int numPoints : { 64, 545, 1200 })
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", " << numPoints << " points");
            SpectrumAnalyzer analyzer;
            analyzer.prepare (order, 48000.0);
            analyzer.push (block.data(), 8192);
            analyzer.computeSpectrum (numPoints, 0.8f); // sizes the display for this point count

            EXPECT_EQ (heapCallsDuring ([&]
            {
                for (int tick = 0; tick < 5; ++tick)
                {
                    analyzer.prepare (order, 48000.0);
                    analyzer.push (block.data(), 800);
                    analyzer.computeSpectrum (numPoints, tick % 2 == 0 ? 0.55f : 0.93f);
                }
            }), 0);
        }
    }
}
} // namespace
