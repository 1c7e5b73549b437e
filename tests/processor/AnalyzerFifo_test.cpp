// The analyser feed: what the audio thread queues for the editor, and when.

#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
// Drains the queue the way the editor does: both regions in order, then one finishedRead.
std::vector<float> drain (AnalyzerFifo& queue)
{
    // prepareToRead with getNumReady asks for everything queued. The second region is non-empty
    // only when the queued samples wrap past the end of the storage. One finishedRead over both
    // sizes frees them together; passing size1 alone would leave the wrapped part queued for the
    // next drain.
    std::vector<float> out;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    queue.fifo.prepareToRead (queue.fifo.getNumReady(), start1, size1, start2, size2);
    out.insert (out.end(), queue.buffer.begin() + start1, queue.buffer.begin() + start1 + size1);
    out.insert (out.end(), queue.buffer.begin() + start2, queue.buffer.begin() + start2 + size2);
    queue.fifo.finishedRead (size1 + size2);
    return out;
}

// Evenly spaced values starting at first. For example, ramp (5, 1, 1) gives 1 to 5 and ramp (5,
// -3, 2) gives -3, -1, 1, 3, 5.
std::vector<float> ramp (int count, float first, float step)
{
    std::vector<float> values (static_cast<size_t> (count));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = first + step * static_cast<float> (i);
    return values;
}

TEST (AnalyzerFifo, StereoPushesTheAverageMonoTheSamples)
{
    AnalyzerFifo queue;
    const auto left = ramp (5, 1.0f, 1.0f), right = ramp (5, -3.0f, 2.0f);
    queue.pushSamples (left.data(), right.data(), 5);
    // Each stereo sample is the mean of the two channels: (1 + -3) / 2 = -1, (2 + -1) / 2 = 0.5,
    // up to (5 + 5) / 2 = 5.
    EXPECT_EQ (drain (queue), (std::vector<float> { -1.0f, 0.5f, 2.0f, 3.5f, 5.0f }));

    // A null right channel means mono, and the left samples are queued unchanged.
    queue.pushSamples (left.data(), nullptr, 5);
    EXPECT_EQ (drain (queue), left);
}

TEST (AnalyzerFifo, WrapsAroundTheEndOfItsStorage)
{
    AnalyzerFifo queue;
    // Sixty thousand zeros are pushed and drained only to move the read and write positions near
    // the end of the storage.
    const auto filler = ramp (60000, 0.0f, 0.0f);
    queue.pushSamples (filler.data(), nullptr, 60000);
    drain (queue);

    const auto block = ramp (10000, 1.0f, 1.0f);
    queue.pushSamples (block.data(), nullptr, 10000); // 5536 before the end, the rest from the start
    // Draining both regions in order must give back the block exactly, so the split across the end
    // keeps sample order.
    EXPECT_EQ (drain (queue), block);
}

TEST (AnalyzerFifo, OverflowKeepsTheQueuedSamplesAndDropsTheNewest)
{
    AnalyzerFifo queue;
    const auto first = ramp (1000, 1.0f, 1.0f);
    queue.pushSamples (first.data(), nullptr, 1000);
    const auto big = ramp (70000, 5000.0f, 1.0f);
    queue.pushSamples (big.data(), nullptr, 70000);

    const auto queued = drain (queue);
    // The storage has 65536 slots, and the FIFO keeps one free, so 65535 fit. That is the first
    // 1000 samples plus the first 64535 of big; the last 5465 of big are dropped.
    ASSERT_EQ (queued.size(), 65535u);
    EXPECT_TRUE (std::equal (first.begin(), first.end(), queued.begin()));
    EXPECT_TRUE (std::equal (queued.begin() + 1000, queued.end(), big.begin()));

    // After the drain, a zero-length push queues nothing.
    queue.pushSamples (big.data(), nullptr, 0);
    EXPECT_EQ (queue.fifo.getNumReady(), 0);
}

TEST (AnalyzerTap, NothingIsQueuedWhileInactive)
{
    AudioRig rig (48000.0, 2);
    // With neither active nor publishing set, 2048 processed samples leave both queues empty.
    rig.run (rig.sine (440.0, 0.5, 0.5), 2048);
    EXPECT_EQ (rig.processor.analyzerFeed().preEq.fifo.getNumReady(), 0);
    EXPECT_EQ (rig.processor.analyzerFeed().postEq.fifo.getNumReady(), 0);
}

TEST (AnalyzerTap, FeedsBeforeAndAfterTheEqualiser)
{
    for (const int channels : { 1, 2 })
    {
        AudioRig rig (48000.0, channels, 300);
        rig.processor.addBand (FilterShape::Bell, 1000.0, 12.0, 1.0);
        // These 4800 samples run while inactive and queue nothing, so the drains below see only
        // the 300 samples after activation.
        rig.run (rig.sine (1000.0, 0.1, 0.1), 4800);

        // The first block after activation reaches both queues.
        rig.processor.analyzerFeed().active = true;
        const auto signal = rig.sine (1000.0, 0.2, 0.1);
        // The rig's position before the run marks where the 300 queued samples start within
        // signal.
        const int start = rig.position;
        const auto out = rig.run (signal, 300);

        const auto pre = drain (rig.processor.analyzerFeed().preEq);
        const auto post = drain (rig.processor.analyzerFeed().postEq);
        ASSERT_EQ (pre.size(), 300u);
        ASSERT_EQ (post.size(), 300u);
        for (size_t i = 0; i < pre.size(); ++i)
        {
            const int n = static_cast<int> (i);
            // Expected values are computed in float the same way the queue averages, since
            // ASSERT_EQ demands bit-exact equality.
            const float wantPre = channels == 2 ? (signal (0, start + n) + signal (1, start + n)) * 0.5f : signal (0, start + n);
            const float wantPost = channels == 2 ? (out.getSample (0, n) + out.getSample (1, n)) * 0.5f : out.getSample (0, n);
            ASSERT_EQ (pre[i], wantPre) << channels << " channels, sample " << i;
            ASSERT_EQ (post[i], wantPost) << channels << " channels, sample " << i;
        }
    }
}

// Publishing to the other instances needs the signal after the EQ alone: the audio thread does not
// fill the queue before the EQ for it.
TEST (AnalyzerTap, PublishingFeedsThePostEqQueueAlone)
{
    AudioRig rig (48000.0, 2, 256);
    rig.processor.analyzerFeed().publishing = true;
    rig.run (rig.sine (700.0, 0.3, 0.2), 1024);
    // All 1024 samples reach the post-EQ queue even though active was never set.
    EXPECT_EQ (rig.processor.analyzerFeed().postEq.fifo.getNumReady(), 1024);
    EXPECT_EQ (rig.processor.analyzerFeed().preEq.fifo.getNumReady(), 0);
}

TEST (AnalyzerTap, SettledBypassFeedsTheSameSignalTwice)
{
    AudioRig rig (48000.0, 2);
    rig.processor.addBand (FilterShape::Bell, 1000.0, 12.0, 1.0);
    rig.setParameter ("bypass", 1.0f);
    // One second at 48 kHz with bypass on lets the bypass settle before the analyser is activated,
    // so both queues then receive identical samples.
    rig.run (rig.sine (700.0, 0.3, 0.2), 48000);
    rig.processor.analyzerFeed().active = true;
    rig.run (rig.sine (700.0, 0.3, 0.2), 1024);
    EXPECT_EQ (drain (rig.processor.analyzerFeed().preEq), drain (rig.processor.analyzerFeed().postEq));
}
} // namespace
} // namespace velqor
