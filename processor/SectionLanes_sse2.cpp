/*
 * Fills the two-lane kernel table from the shared templates and answers at run time whether the
 * processor can also run the four-lane table.
 */
#include "processor/SectionLanesKernels.h"

namespace velqor
{
// Compiled for the build's baseline (x86-64 with SSE2).
const lanes::LaneKernels lanes::sse2Kernels {
    2,
    [] (bool stereo, SectionLanes* stages, int numStages, double* samples, int numFrames, const CoefficientSwitches& switches) noexcept
    { runAny<2> (stereo, stages, numStages, samples, numFrames, switches); },
    [] (const double* x, double* y, int count) noexcept { exponentialsOf<2> (x, y, count); },
    [] (const double* omega, double* sine, double* cosine, int count) noexcept { sinesAndCosinesOf<2> (omega, sine, cosine, count); },
    [] (ParallelSections& sections, int count, const ParallelRun& run) noexcept { sideBySideOf<2> (sections, count, run); },
};

bool lanes::wideLanesAvailable() noexcept
{
    // Both features must be reported, since the four-lane kernels use AVX2 registers and fused
    // multiply-adds; if either is missing, kernelsFor hands out these two-lane kernels.
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
} // namespace velqor
