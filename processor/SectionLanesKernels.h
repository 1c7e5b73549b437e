#pragma once

// The lane kernels as templates over the lane count, for SectionLanes_sse2.cpp and
// SectionLanes_avx2.cpp only. Everything here has internal linkage, and calls no inline function
// of the standard library: each file keeps its own copy, compiled for its own instruction set, so
// the linker can never hand code built for AVX to a caller on a processor without it.

#include "processor/SectionLanes.h"

#include <cstring>
#include <limits>

namespace velqor
{
namespace lanes
{
namespace
{
template <typename T>
[[gnu::always_inline]] inline T smaller (T a, T b) noexcept { return b < a ? b : a; }
template <typename T>
[[gnu::always_inline]] inline T larger (T a, T b) noexcept { return a < b ? b : a; }

template <int Lanes>
struct Vector;
template <>
struct Vector<1>
{
    typedef double type;
    typedef long long index;
};
template <>
struct Vector<2>
{
    typedef double type __attribute__ ((vector_size (16)));
    typedef long long index __attribute__ ((vector_size (16)));
};
template <>
struct Vector<4>
{
    typedef double type __attribute__ ((vector_size (32)));
    typedef long long index __attribute__ ((vector_size (32)));
};

// A cascade of `Group` stages over `numFrames` frames of `Channels` interleaved samples, in place.
//
// A plain cascade runs every section on one frame before the next frame, and each section waits
// for the one before it. Here the cascade is pipelined: section j works on frame t - j at step t,
// so the stages of one step do not depend on each other and the processor overlaps them. A stage
// holds Lanes / Channels consecutive sections, the later ones in the lower lanes (lane group g of
// stage i holds section i * perStage + perStage - 1 - g), and its input at each step is its own
// output of the step before, shifted down by one lane group, with the previous stage's last
// section (or the new frame, for the first stage) entering at the top. Each section still sees its
// frames in order, so the result is the plain cascade's. The group's state stays in registers for
// the whole run; at the ends of the run, lanes without a frame keep their state. Where coefficients
// switch, a stage takes the new ones lane group by lane group, as each reaches the switching frame.
template <int Lanes, int Channels, int Group, bool Switching, typename V = typename Vector<Lanes>::type>
[[gnu::always_inline]] inline void runGroup (SectionLanes* stages, double* samples, int numFrames, const CoefficientSwitches& switches) noexcept
{
    constexpr int perStage = Lanes / Channels;
    constexpr int depth = Group * perStage;
    using Index = typename Vector<Lanes>::index;

    V laneGroup; // the lane group of each lane (group g works on the frame g after group 0's), as doubles for AVX compares
    for (int lane = 0; lane < Lanes; ++lane)
        laneGroup[lane] = lane / Channels;

    V b0[Group], b1[Group], b2[Group], a1[Group], a2[Group], z1[Group], z2[Group], out[Group];
    for (int i = 0; i < Group; ++i)
    {
        std::memcpy (&b0[i], stages[i].b0, sizeof (V));
        std::memcpy (&b1[i], stages[i].b1, sizeof (V));
        std::memcpy (&b2[i], stages[i].b2, sizeof (V));
        std::memcpy (&a1[i], stages[i].a1, sizeof (V));
        std::memcpy (&a2[i], stages[i].a2, sizeof (V));
        std::memcpy (&z1[i], stages[i].z1, sizeof (V));
        std::memcpy (&z2[i], stages[i].z2, sizeof (V));
        out[i] = V {};
    }

    // Stage i starts taking switch k at step first + 16 k + i * perStage, one lane group per step.
    // The test on the step's place in the 16 comes first: it is false on most steps.
    const auto switchCoefficients = [&] (int t, int i) __attribute__ ((always_inline))
    {
        const int d = t - i * perStage - switches.first;
        if ((d & (CoefficientSwitches::interval - 1)) >= perStage || d < 0 || d >= switches.count * CoefficientSwitches::interval)
            return;

        const int k = d / CoefficientSwitches::interval;
        const auto& set = switches.sets[k * switches.stride + i];
        const V frame = laneGroup + static_cast<double> (t - i * perStage - perStage + 1);
        const Index switched = frame >= static_cast<double> (switches.first + k * CoefficientSwitches::interval);
        const auto take = [&switched] (V& coefficient, const double* next) __attribute__ ((always_inline))
        {
            V value;
            std::memcpy (&value, next, sizeof (V));
            coefficient = switched ? value : coefficient;
        };
        take (b0[i], set.b0);
        take (b1[i], set.b1);
        take (b2[i], set.b2);
        take (a1[i], set.a1);
        take (a2[i], set.a2);
    };

    // One step; `edge` is true where some lanes may lie outside the run.
    const auto runStep = [&] (int t, bool edge) __attribute__ ((always_inline))
    {
        V feed {};
        if (t < numFrames)
            for (int c = 0; c < Channels; ++c)
                feed[c] = samples[t * Channels + c];

        for (int i = Group - 1; i >= 0; --i)
        {
            if constexpr (Switching)
                switchCoefficients (t, i);

            const V previous = i > 0 ? out[i - 1] : feed;
            V x;
            if constexpr (perStage == 1)
                x = previous;
            else if constexpr (Lanes == 2)
                x = __builtin_shuffle (out[i], previous, Index { 1, 2 });
            else if constexpr (Channels == 2)
                x = __builtin_shuffle (out[i], previous, Index { 2, 3, 4, 5 });
            else
                x = __builtin_shuffle (out[i], previous, Index { 1, 2, 3, 4 });

            const V y = b0[i] * x + z1[i];
            const V nextZ1 = b1[i] * x + z2[i] - a1[i] * y;
            const V nextZ2 = b2[i] * x - a2[i] * y;
            out[i] = y;
            if (! edge)
            {
                z1[i] = nextZ1;
                z2[i] = nextZ2;
                continue;
            }
            const V frame = laneGroup + static_cast<double> (t - i * perStage - perStage + 1);
            const Index hasFrame = (frame >= 0.0) & (frame < static_cast<double> (numFrames));
            z1[i] = hasFrame ? nextZ1 : z1[i];
            z2[i] = hasFrame ? nextZ2 : z2[i];
        }

        const int done = t - depth + 1;
        if (done >= 0)
            for (int c = 0; c < Channels; ++c)
                samples[done * Channels + c] = out[Group - 1][c];
    };

    // Every lane has a frame from step depth - 1 up to the last frame's step.
    const int steps = numFrames + depth - 1;
    for (int t = 0; t < smaller (depth - 1, steps); ++t)
        runStep (t, true);
    for (int t = depth - 1; t < numFrames; ++t)
        runStep (t, false);
    for (int t = larger (depth - 1, numFrames); t < steps; ++t)
        runStep (t, true);

    for (int i = 0; i < Group; ++i)
    {
        std::memcpy (stages[i].z1, &z1[i], sizeof (V));
        std::memcpy (stages[i].z2, &z2[i], sizeof (V));
    }
}

// The cascade of all stages in groups: enough independent stages per step to keep the processor
// busy while each waits for its own previous step, few enough to keep their state in registers.
// A short run (between redesigns while gliding) takes smaller groups, whose pipelines fill and
// drain in fewer steps.
template <int Lanes, int Channels, bool Switching>
[[gnu::always_inline]] inline void runPipelined (SectionLanes* stages, int numStages, double* samples, int numFrames, CoefficientSwitches switches) noexcept
{
    const int largestGroup = 6;
    for (int p = 0; p < numStages; p += largestGroup)
    {
        switch (smaller (numStages - p, largestGroup))
        {
            case 1: runGroup<Lanes, Channels, 1, Switching> (stages + p, samples, numFrames, switches); break;
            case 2: runGroup<Lanes, Channels, 2, Switching> (stages + p, samples, numFrames, switches); break;
            case 3: runGroup<Lanes, Channels, 3, Switching> (stages + p, samples, numFrames, switches); break;
            case 4: runGroup<Lanes, Channels, 4, Switching> (stages + p, samples, numFrames, switches); break;
            case 5: runGroup<Lanes, Channels, 5, Switching> (stages + p, samples, numFrames, switches); break;
            default: runGroup<Lanes, Channels, 6, Switching> (stages + p, samples, numFrames, switches); break;
        }
        if constexpr (Switching)
            switches.sets += largestGroup;
    }
}

template <int Lanes>
[[gnu::always_inline]] inline void runAny (bool stereo, SectionLanes* stages, int numStages, double* samples, int numFrames, const CoefficientSwitches& switches) noexcept
{
    const bool switching = switches.count > 0;
    if (stereo && switching)
        runPipelined<Lanes, 2, true> (stages, numStages, samples, numFrames, switches);
    else if (stereo)
        runPipelined<Lanes, 2, false> (stages, numStages, samples, numFrames, switches);
    else if (switching)
        runPipelined<Lanes, 1, true> (stages, numStages, samples, numFrames, switches);
    else
        runPipelined<Lanes, 1, false> (stages, numStages, samples, numFrames, switches);
}

// Exponentials, sines and cosines for redesigning many bands at once. Written once for Lanes
// values at a time: Lanes 1 is the plain scalar form, 2 and 4 fill SSE2 and AVX registers. They
// stay within a few units in the last place of the standard functions.

// 1 / n! for n < Size, computed by the compiler: the Taylor coefficients below.
template <size_t Size>
struct InverseFactorials
{
    constexpr InverseFactorials() noexcept
    {
        double factorial = 1.0;
        for (size_t n = 0; n < Size; ++n)
        {
            factorial *= n > 1 ? static_cast<double> (n) : 1.0;
            value[n] = 1.0 / factorial;
        }
    }
    double value[Size] {};
};
inline constexpr InverseFactorials<24> inverseFactorials;

// e^x: x = n ln 2 + r with |r| <= ln 2 / 2, the Taylor series of e^r, and 2^n put into the exponent
// bits. Beyond -708..709 the argument is bounded, so the result stays a normal number. In place.
template <int Lanes, typename V = typename Vector<Lanes>::type>
[[gnu::always_inline]] inline void exponential (V& x) noexcept
{
    using Index = typename Vector<Lanes>::index;
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 6.93147180369123816490e-01; // its low bits are zero, so n * ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer kept in the low bits
    constexpr int terms = 14;                      // r^14 / 14! < 2^-60 for |r| <= ln 2 / 2

    const V lowest = V {} - 708.0, highest = V {} + 709.0;
    x = x < lowest ? lowest : x;
    x = x > highest ? highest : x;
    const V shifted = x * log2e + shifter;
    const V n = shifted - shifter;
    const V r = (x - n * ln2High) - n * ln2Low;

    V p = V {} + inverseFactorials.value[terms - 1];
    for (int k = terms - 2; k >= 0; --k)
        p = p * r + inverseFactorials.value[k];

    Index bits, shifterBits;
    const V shifterValue = V {} + shifter;
    std::memcpy (&bits, &shifted, sizeof (V));
    std::memcpy (&shifterBits, &shifterValue, sizeof (V));
    const Index scaleBits = (bits - shifterBits + 1023) << 52;
    V scale;
    std::memcpy (&scale, &scaleBits, sizeof (V));
    x = p * scale;
}

// sin and cos of 0 <= omega <= pi: Taylor series of the half angle h (at most pi / 2), then
// sin omega = 2 sin h cos h and cos omega = 1 - 2 sin^2 h. The last form keeps the cosine of a small
// angle as exact as the standard function's: a low, narrow band's pole angle hangs on its last bits.
template <int Lanes, typename V = typename Vector<Lanes>::type>
[[gnu::always_inline]] inline void sineAndCosine (const V& omega, V& sine, V& cosine) noexcept
{
    constexpr int terms = 12; // (pi / 2)^24 / 24! < 2^-60
    const V h = omega * 0.5;
    const V z = h * h;
    // The terms alternate in sign: (-1)^k z^k / (2k + 1)! and (-1)^k z^k / (2k)!.
    V s = V {} + (terms % 2 == 0 ? -1.0 : 1.0) * inverseFactorials.value[2 * terms - 1];
    V c = V {} + (terms % 2 == 0 ? -1.0 : 1.0) * inverseFactorials.value[2 * terms - 2];
    for (int k = terms - 2; k >= 0; --k)
    {
        const double sign = k % 2 == 0 ? 1.0 : -1.0;
        s = s * z + sign * inverseFactorials.value[2 * k + 1];
        c = c * z + sign * inverseFactorials.value[2 * k];
    }
    s = s * h;
    sine = (s * c) * 2.0;
    cosine = 1.0 - (s + s) * s;
}

template <int Lanes, typename V = typename Vector<Lanes>::type>
[[gnu::always_inline]] inline void exponentialsOf (const double* x, double* y, int count) noexcept
{
    int i = 0;
    for (; i + Lanes <= count; i += Lanes)
    {
        V v;
        std::memcpy (&v, x + i, sizeof (V));
        exponential<Lanes> (v);
        std::memcpy (y + i, &v, sizeof (V));
    }
    for (; i < count; ++i)
    {
        y[i] = x[i];
        exponential<1> (y[i]);
    }
}

template <int Lanes, typename V = typename Vector<Lanes>::type>
[[gnu::always_inline]] inline void sinesAndCosinesOf (const double* omega, double* sine, double* cosine, int count) noexcept
{
    int i = 0;
    for (; i + Lanes <= count; i += Lanes)
    {
        V w, s, c;
        std::memcpy (&w, omega + i, sizeof (V));
        sineAndCosine<Lanes> (w, s, c);
        std::memcpy (sine + i, &s, sizeof (V));
        std::memcpy (cosine + i, &c, sizeof (V));
    }
    for (; i < count; ++i)
        sineAndCosine<1> (omega[i], sine[i], cosine[i]);
}
// Side-by-side sections, Vectors registers of lanes from lane k0 on, over a run of frames. Their
// state stays in registers for the whole run, and the registers do not wait for each other.
template <int Lanes, int Vectors, typename V = typename Vector<Lanes>::type>
[[gnu::always_inline]] inline void sideBySideGroup (ParallelSections& p, int k0, const ParallelRun& run) noexcept
{
    using Index = typename Vector<Lanes>::index;
    V b0[Vectors], b1[Vectors], b2[Vectors], a1[Vectors], a2[Vectors], z1[Vectors], z2[Vectors], peak[Vectors];
    Index fromPair[Vectors];
#pragma GCC unroll 12
    for (int v = 0; v < Vectors; ++v)
    {
        const int k = k0 + v * Lanes;
        std::memcpy (&b0[v], p.b0 + k, sizeof (V));
        std::memcpy (&b1[v], p.b1 + k, sizeof (V));
        std::memcpy (&b2[v], p.b2 + k, sizeof (V));
        std::memcpy (&a1[v], p.a1 + k, sizeof (V));
        std::memcpy (&a2[v], p.a2 + k, sizeof (V));
        std::memcpy (&z1[v], p.z1 + k, sizeof (V));
        std::memcpy (&z2[v], p.z2 + k, sizeof (V));
        std::memcpy (&peak[v], p.peak + k, sizeof (V));
        std::memcpy (&fromPair[v], p.fromPair + k, sizeof (V));
    }

    int boundary = run.firstBoundary;
    double* peaks = run.peaks;
    for (int i = 0; i < run.numFrames; ++i)
    {
        if (i == boundary)
        {
#pragma GCC unroll 12
            for (int v = 0; v < Vectors; ++v)
            {
                std::memcpy (peaks + k0 + v * Lanes, &peak[v], sizeof (V));
                peak[v] = V {};
            }
            peaks += kMaxParallelLanes;
            boundary += run.interval;
        }

        V pair;
        for (int lane = 0; lane < Lanes; ++lane)
            pair[lane] = run.pairs[2 * i + lane % 2];
        const double* inputs = run.inputs + i * kMaxParallelLanes + k0;
#pragma GCC unroll 12
        for (int v = 0; v < Vectors; ++v)
        {
            V x;
            std::memcpy (&x, inputs + v * Lanes, sizeof (V));
            x = fromPair[v] ? pair : x;
            const V y = b0[v] * x + z1[v];
            z1[v] = b1[v] * x - a1[v] * y + z2[v];
            z2[v] = b2[v] * x - a2[v] * y;
            peak[v] = larger (peak[v], y * y);
        }
    }

#pragma GCC unroll 12
    for (int v = 0; v < Vectors; ++v)
    {
        const int k = k0 + v * Lanes;
        std::memcpy (p.z1 + k, &z1[v], sizeof (V));
        std::memcpy (p.z2 + k, &z2[v], sizeof (V));
        std::memcpy (p.peak + k, &peak[v], sizeof (V));
    }
}

// The lanes in groups of twelve: three AVX registers' worth of state stay in registers.
template <int Lanes>
[[gnu::always_inline]] inline void sideBySideOf (ParallelSections& p, int count, const ParallelRun& run) noexcept
{
    for (int k = 0; k < count; k += 12)
    {
        switch (smaller (count - k, 12) / 4)
        {
            case 1: sideBySideGroup<Lanes, 4 / Lanes> (p, k, run); break;
            case 2: sideBySideGroup<Lanes, 8 / Lanes> (p, k, run); break;
            default: sideBySideGroup<Lanes, 12 / Lanes> (p, k, run); break;
        }
    }
}
} // namespace
} // namespace lanes
} // namespace velqor
