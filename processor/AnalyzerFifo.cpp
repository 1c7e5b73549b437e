/*
 * Copies audio blocks into the shared ring buffer as mono samples. It claims space from the
 * AbstractFifo, fills the regions it is given, and then publishes them.
 */
#include "processor/AnalyzerFifo.h"

namespace velqor
{
void AnalyzerFifo::pushSamples (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The free space can come back as two regions that wrap around the ring. If the queue is
    // nearly full, size1 + size2 is less than numSamples and the rest of the block is dropped.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    const auto copyRegion = [&] (int destStart, int sourceStart, int count)
    {
        auto* dest = buffer.data() + destStart;
        if (right != nullptr)
            for (int i = 0; i < count; ++i)
                dest[i] = (left[sourceStart + i] + right[sourceStart + i]) * 0.5f;
        else
            for (int i = 0; i < count; ++i)
                dest[i] = left[sourceStart + i];
    };

    copyRegion (start1, 0, size1);
    // The second region continues in the source right where the first region stopped.
    copyRegion (start2, size1, size2);
    // Samples are published only after they are copied, so the reader never sees unwritten slots.
    fifo.finishedWrite (size1 + size2);
}
} // namespace velqor
