#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define VELQOR_LANES_SSE2 1
#endif

#if ! defined(__GNUC__)
 #error "The lane arithmetic is written with GCC and Clang vector extensions."
#endif

namespace velqor
{
// The filter arithmetic of the settled path, several lanes at a time. A stage of lanes holds either
// sections on both stereo channels or consecutive sections of one signal. Two lanes fill an SSE2
// register, which every x86-64 processor has, and give the plain scalar section's numbers
// bit for bit. Four lanes fill an AVX register and use fused multiply-adds, chosen only when the
// processor reports AVX2 and FMA at run time; they round differently in the last bits, still in
// double precision. The kernels live in SectionLanes_sse2.cpp and SectionLanes_avx2.cpp, each
// compiled for its own instruction set, and are chosen through a table at run time.

constexpr int kMaxLanes = 4;
constexpr int kMaxStages = 48; // twelve bands of four sections

// Transposed-direct-form-II sections side by side: every field holds one value per lane.
struct alignas (32) SectionLanes
{
    double b0[kMaxLanes] = { 1.0, 1.0, 1.0, 1.0 }, b1[kMaxLanes] {}, b2[kMaxLanes] {}, a1[kMaxLanes] {}, a2[kMaxLanes] {};
    double z1[kMaxLanes] {}, z2[kMaxLanes] {};
};

// Coefficients that change within a run, every 16 frames while bands glide: the k-th switch, at
// frame first + 16 k, puts the coefficients of sets[k * stride + i] into stage i from that frame on.
// The stages themselves keep the coefficients they started with.
struct CoefficientSwitches
{
    const SectionLanes* sets = nullptr;
    int stride = 0, first = 0, count = 0;
    static constexpr int interval = 16;

    // The same switches for the stages from `stage` on.
    CoefficientSwitches from (int stage) const noexcept
    {
        auto later = *this;
        if (sets != nullptr)
            later.sets += stage;
        return later;
    }
};

// Sections that do not feed each other, each on its own input, run over many frames: lane k filters,
// where fromPair[k] is all ones, the frame's pair of samples (its first in even lanes, its second in
// odd ones), else its own input, and keeps the largest square of its output in peak[k].
constexpr int kMaxParallelLanes = 24;
struct alignas (32) ParallelSections
{
    double b0[kMaxParallelLanes], b1[kMaxParallelLanes], b2[kMaxParallelLanes], a1[kMaxParallelLanes], a2[kMaxParallelLanes];
    double z1[kMaxParallelLanes], z2[kMaxParallelLanes], peak[kMaxParallelLanes];
    long long fromPair[kMaxParallelLanes];
};

// Where the lanes of ParallelSections read and where their peaks go, for one run of frames. Frame
// i's pair is pairs[2 i] and pairs[2 i + 1]; a lane's own input is inputs[i * kMaxParallelLanes + k].
// Before each frame firstBoundary + interval * r the lanes' peaks are written to
// peaks + r * kMaxParallelLanes and start again, so that every interval has its own.
struct ParallelRun
{
    const double* pairs = nullptr;
    const double* inputs = nullptr;
    int numFrames = 0;
    int firstBoundary = 0, interval = 1;
    double* peaks = nullptr;
};

namespace lanes
{
// The kernels of one instruction set, `lanes` values a time.
struct LaneKernels
{
    int lanes;
    // The cascade over interleaved stereo frames (stereo) or over one signal, in place.
    void (*run) (bool stereo, SectionLanes* stages, int numStages, double* samples, int numFrames, const CoefficientSwitches& switches) noexcept;
    // y[i] = e^x[i] for `count` values.
    void (*exponentials) (const double* x, double* y, int count) noexcept;
    // The sine and cosine of `count` angles in 0..pi.
    void (*sinesAndCosines) (const double* omega, double* sine, double* cosine, int count) noexcept;
    // A run of frames through the first `count` lanes of side-by-side sections (a multiple of 4).
    void (*sideBySide) (ParallelSections& sections, int count, const ParallelRun& run) noexcept;
};

// Two lanes in SSE2 registers, which every x86-64 processor has: the plain scalar numbers.
extern const LaneKernels sse2Kernels;
// Four lanes in AVX registers with fused multiply-adds; only where wideLanesAvailable().
extern const LaneKernels avx2Kernels;

// Whether this processor runs four lanes per stage (AVX2 and FMA).
bool wideLanesAvailable() noexcept;

// The kernels for `lanes` (2, or 4 where wideLanesAvailable); anything else runs two lanes.
inline const LaneKernels& kernelsFor (int lanes) noexcept
{
    return lanes == 4 && wideLanesAvailable() ? avx2Kernels : sse2Kernels;
}

inline void run (int lanes, bool stereo, SectionLanes* stages, int numStages, double* samples, int numFrames,
                 const CoefficientSwitches& switches = {}) noexcept
{
    kernelsFor (lanes).run (stereo, stages, numStages, samples, numFrames, switches);
}

inline void exponentials (int lanes, const double* x, double* y, int count) noexcept
{
    kernelsFor (lanes).exponentials (x, y, count);
}

inline void sinesAndCosines (int lanes, const double* omega, double* sine, double* cosine, int count) noexcept
{
    kernelsFor (lanes).sinesAndCosines (omega, sine, cosine, count);
}

inline void sideBySide (int lanes, ParallelSections& sections, int count, const ParallelRun& run) noexcept
{
    kernelsFor (lanes).sideBySide (sections, count, run);
}

// Writes the processed frames as float output, the output gain applied to the processed path and
// the wet level blending it with the dry input, and returns the largest output magnitude. The
// output is kept inside the float range, so finite input never leaves as infinity.
inline double writeOutput (const double* processed, int stride, float* const* out, int numChannels, int numFrames,
                           double gain, double wet) noexcept
{
    constexpr double limit = static_cast<double> (std::numeric_limits<float>::max());
    double peak = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* const channel = out[ch];
        const double* x = processed + ch;
        int i = 0;
#if VELQOR_LANES_SSE2
        const __m128d g = _mm_set1_pd (gain), w = _mm_set1_pd (wet), hi = _mm_set1_pd (limit), lo = _mm_set1_pd (-limit);
        const __m128d sign = _mm_set1_pd (-0.0);
        __m128d largest = _mm_setzero_pd();
        for (; i + 2 <= numFrames; i += 2)
        {
            const __m128d dry = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (channel + i))));
            const __m128d v = _mm_set_pd (x[(i + 1) * stride], x[i * stride]);
            // max and min return their second operand for NaN, which keeps a NaN a NaN as std::clamp does.
            const __m128d y = _mm_min_pd (hi, _mm_max_pd (lo, _mm_add_pd (_mm_mul_pd (_mm_sub_pd (_mm_mul_pd (v, g), dry), w), dry)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (channel + i), _mm_castps_si128 (_mm_cvtpd_ps (y)));
            largest = _mm_max_pd (_mm_andnot_pd (sign, y), largest);
        }
        peak = std::max (peak, _mm_cvtsd_f64 (_mm_max_sd (largest, _mm_unpackhi_pd (largest, largest))));
#endif
        for (; i < numFrames; ++i)
        {
            const double dry = channel[i];
            const double y = std::clamp ((x[i * stride] * gain - dry) * wet + dry, -limit, limit);
            channel[i] = static_cast<float> (y);
            peak = std::max (peak, std::abs (y));
        }
    }
    return peak;
}

// The largest magnitude in a run of samples.
inline float peakOf (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    int i = 0;
#if VELQOR_LANES_SSE2
    // Four running maxima, so that consecutive maxima do not wait for each other.
    const __m128 sign = _mm_set1_ps (-0.0f);
    __m128 largest[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    for (; i + 16 <= numSamples; i += 16)
        for (int k = 0; k < 4; ++k)
            largest[k] = _mm_max_ps (_mm_andnot_ps (sign, _mm_loadu_ps (samples + i + 4 * k)), largest[k]);
    for (; i + 4 <= numSamples; i += 4)
        largest[0] = _mm_max_ps (_mm_andnot_ps (sign, _mm_loadu_ps (samples + i)), largest[0]);
    largest[0] = _mm_max_ps (_mm_max_ps (largest[0], largest[1]), _mm_max_ps (largest[2], largest[3]));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, largest[0]);
    peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif
    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}
} // namespace lanes
} // namespace velqor
