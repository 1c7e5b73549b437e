// The analysis runs 60 times a second in every open editor: once configured, a tick must not touch
// the heap.

#include "editor/SpectrumAnalyzer.h"
#include "support/HeapGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace velqor
{
using heapguard::heapCallsDuring;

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
} // namespace velqor
