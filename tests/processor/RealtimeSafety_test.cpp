// processBlock runs on the host's audio thread: it must never touch the heap. This executable
// counts every heap call (C library and operator new alike) made while processBlock runs.

#include "processor/support/AudioRig.h"
#include "support/HeapGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velqor
{
using heapguard::heapCallsDuring;

namespace
{
TEST (RealtimeSafety, TheGuardSeesHeapCalls)
{
    // One new and one delete count as two heap calls.
    EXPECT_EQ (heapCallsDuring ([]
    {
        // The volatile pointer keeps the compiler from removing the allocation and the free.
        int* volatile p = new int (3); // volatile: the compiler may not drop the pair
        delete p;
    }), 2);
    // A HeapBlock of 100 floats allocates in its constructor and frees in its destructor, which is
    // two calls.
    EXPECT_EQ (heapCallsDuring ([] { juce::HeapBlock<float> block (100); }), 2);
}

TEST (RealtimeSafety, ProcessBlockNeverTouchesTheHeap)
{
    // The state of preset 30 is captured inside an inner scope, so the source instance is gone
    // before any guarded block runs.
    juce::MemoryBlock savedState;
    {
        EQProcessor source;
        source.applyPreset (30);
        source.getStateInformation (savedState);
    }

    // Mono and stereo are each run at block sizes of 1, 7, 512 and 4096, which covers
    // single-sample blocks, odd sizes and large ones.
    for (const int channels : { 2, 1 })
    {
        for (const int blockSize : { 1, 7, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels, blocks of " << blockSize);
            // Each combination gets a new rig, so no state carries over from the one before.
            AudioRig rig (44100.0, channels, blockSize);
            auto& p = rig.processor;
            juce::AudioBuffer<float> block (channels, blockSize);

            // Each step edits between blocks, as the message thread does, then runs guarded blocks.
            const std::vector<std::function<void()>> edits {
                [&] { p.analyzerFeed().active = true; },
                [&] { p.addBand (FilterShape::Bell, 1000.0, 6.0, 2.0); },
                [&] { p.addBand (FilterShape::LowCut, 80.0, 0.0, 0.707); },
                [&] { p.addBand (FilterShape::TiltShelf, 2000.0, -4.0, 0.7); },
                [&] { p.setBandParameter (0, BandParam::freq, 3000.0f); p.setBandParameter (0, BandParam::gain, -9.0f); p.setBandParameter (0, BandParam::q, 5.0f); },
                [&] { p.setBandParameter (1, BandParam::slope, 5.0f); },
                [&] { p.setBandParameter (0, BandParam::dynamic, 1.0f); p.setBandParameter (0, BandParam::threshold, -50.0f); p.setBandParameter (0, BandParam::attack, 0.5f); },
                [&] { p.setBandParameter (2, BandParam::dynamic, 1.0f); p.setBandParameter (2, BandParam::detector, 2.0f); p.setBandParameter (2, BandParam::range, 12.0f); },
                [&] { p.setBandParameter (2, BandParam::detector, 1.0f); p.setBandParameter (0, BandParam::release, 5000.0f); },
                [&] { p.setBandParameter (0, BandParam::type, static_cast<float> (FilterShape::Notch)); },
                [&] { p.setBandParameter (2, BandParam::place, static_cast<float> (StereoPlacement::Mid)); },
                [&] { p.setSoloBand (1); },
                [&] { p.setSoloBand (2); },
                [&] { p.setSoloBand (-1); },
                [&] { p.setBandParameter (2, BandParam::on, 0.0f); },
                [&] { rig.setParameter ("bypass", 1.0f); },
                [&] { rig.setParameter ("output", -12.0f); rig.setParameter ("bypass", 0.0f); },
                [&] { p.removeBand (1); },
                [&] { p.addBand (FilterShape::HighCut, 9000.0, 0.0, 1.0); },
                [&] { p.setCurrentProgram (13); },
                [&] { p.setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize())); },
                [&] { p.analyzerFeed().active = false; },
            };

            // position counts samples across all blocks, so the sine continues without a break
            // from one block to the next.
            int position = 0;
            // The edits build on each other: the band 2 edits need the third addBand, and
            // removeBand(1) shifts the bands that follow.
            for (size_t step = 0; step < edits.size(); ++step)
            {
                edits[step]();
                // About 90 ms after each edit: fades and glides run, and many of them settle.
                for (int done = 0; done < 4096; done += blockSize)
                {
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            block.setSample (ch, i, 0.3f * static_cast<float> (std::sin (0.05 * (position + i) * (ch + 1))));
                    position += blockSize;
                    // Only processBlock runs inside the guard; filling the buffer happens outside
                    // it and is not counted.
                    const int calls = heapCallsDuring ([&] { p.processBlock (block, rig.midi); });
                    // ASSERT stops the test at the first heap call, with the edit and the sample
                    // offset where it happened.
                    ASSERT_EQ (calls, 0) << "after edit " << step << ", sample " << done;
                }
            }
        }
    }
}
} // namespace
} // namespace velqor
