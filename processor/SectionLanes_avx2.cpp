#include "processor/SectionLanesKernels.h"

namespace velqor
{
// Compiled with -mavx2 -mfma -ffp-contract=fast (set on this file alone), where each multiply
// followed by an add becomes one fused operation: fewer instructions and a shorter wait from one
// step to the next. Called only where lanes::wideLanesAvailable().
const lanes::LaneKernels lanes::avx2Kernels {
    4,
    [] (bool stereo, SectionLanes* stages, int numStages, double* samples, int numFrames, const CoefficientSwitches& switches) noexcept
    { runAny<4> (stereo, stages, numStages, samples, numFrames, switches); },
    [] (const double* x, double* y, int count) noexcept { exponentialsOf<4> (x, y, count); },
    [] (const double* omega, double* sine, double* cosine, int count) noexcept { sinesAndCosinesOf<4> (omega, sine, cosine, count); },
    [] (ParallelSections& sections, int count, const ParallelRun& run) noexcept { sideBySideOf<4> (sections, count, run); },
};
} // namespace velqor
