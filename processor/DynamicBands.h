#pragma once

#include "processor/BandControl.h"
#include "processor/BandSettings.h"
#include "processor/BiquadSection.h"
#include "processor/DynamicGain.h"
#include "processor/FilterDesign.h"
#include "processor/SectionLanes.h"

#include <array>
#include <cstdint>

namespace velqor
{
// The moving part of dynamic bands, on the audio thread. Each dynamic band keeps its set shape in
// the engine's cascade; here a detector listens to the dry input (or the side-chain) and a gain
// section of the band's own shape, at the gain the detector calls for, follows the cascade. With
// no band dynamic nothing here runs, so such bands sound exactly as without it.
//
// Every dynamics::kControlInterval samples the level follows the loudest detector power since the
// last step and the gain section is designed for the gain then reached, keeping what does not
// depend on the gain (sine, cosine, Q); its coefficients move there in equal steps, one a sample.
//
// Frames go through in runs. The detectors hear only the dry input, so a run first takes all
// detectors over all its frames, then every control step of the run, and only then each band's gain
// section over the run: every stage keeps its state in registers from the run's first frame to
// its last.
class DynamicBands
{
public:
    // Coefficients of a section, each held twice, so that a stereo band filters both channels in one pair.
    struct PairCoefficients
    {
        dynamics::Pair b0 = { 1.0, 1.0 }, b1 {}, b2 {}, a1 {}, a2 {};

        void set (const BiquadCoefficients& c) noexcept
        {
            b0 = dynamics::Pair {} + c.b0;
            b1 = dynamics::Pair {} + c.b1;
            b2 = dynamics::Pair {} + c.b2;
            a1 = dynamics::Pair {} + c.a1;
            a2 = dynamics::Pair {} + c.a2;
        }

        static PairCoefficients none() noexcept
        {
            PairCoefficients zero;
            zero.b0 = dynamics::Pair {};
            return zero;
        }

        void add (const PairCoefficients& step) noexcept
        {
            b0 += step.b0;
            b1 += step.b1;
            b2 += step.b2;
            a1 += step.a1;
            a2 += step.a2;
        }
    };

    // A section whose coefficients both channels share, with the state of each.
    struct GainSection
    {
        PairCoefficients c;
        dynamics::Pair z1 {}, z2 {};

        dynamics::Pair process (dynamics::Pair x) noexcept
        {
            const auto y = c.b0 * x + z1;
            z1 = c.b1 * x + z2 - c.a1 * y;
            z2 = c.b2 * x - c.a2 * y;
            return y;
        }

        double process (int channel, double x) noexcept
        {
            const double y = c.b0[0] * x + z1[channel];
            z1[channel] = c.b1[0] * x + z2[channel] - c.a1[0] * y;
            z2[channel] = c.b2[0] * x - c.a2[0] * y;
            return y;
        }
    };

    // Lanes per step of the detectors: 4 where the processor has AVX2 and FMA, else 2.
    explicit DynamicBands (int lanesPerStep) noexcept : lanes (lanesPerStep) {}

    void prepare (double sampleRate) noexcept;

    // At the start of a block: each band's dynamic settings as set now.
    void setTargets (const BandSnapshot& targets) noexcept;
    // The bands as the engine's smoothing has them (frequency, Q, shape, placement). Cheap when
    // nothing changed, so the engine calls it after every glide step.
    void follow (const BandSnapshot& current) noexcept;
    // The start of a block's processing: the side-chain's channels, or none, and whether the
    // block is stereo.
    void beginBlock (const float* const* sideChain, int sideChainChannels, bool stereo) noexcept;

    bool isRunning() const noexcept { return running != 0; }

    // Frames start to start + count of the block: `dry` is the block's input for the detectors,
    // `frames` the cascade's output (interleaved left and right, or the one signal of a mono
    // block), which the gain sections change in place, each blended in at its band's level `mix`.
    void process (const float* const* dry, int start, double* frames, int count, bool stereo,
                  const std::array<double, kNumBands>& mix) noexcept;

    // The end of a block: states that went bad are cleared, bands that came to rest stop.
    void finishBlock() noexcept;

    DynamicReading reading (int band) const noexcept;

private:
    struct Band
    {
        DynamicSettings settings;
        bool active = false;
        // What the detector and the gain design were made for.
        BandSettings designedFor {};
        bool designed = false;
        GainDesign gainDesign;
        // The gain sections as they run, the design they move to and their step per sample; the
        // latest design, which the control steps of a run may have moved past the running sections.
        std::array<GainSection, 2> gainSections {};
        std::array<PairCoefficients, 2> gainStep {};
        std::array<BiquadCoefficients, 2> runningTo {}, designedGain {};
        int numGainSections = 0;
        bool ramping = false; // as the gain sections run
        bool sectionIdle = true; // at 0 dB with no state left: the gain section is skipped
    };

    // What each band's control step follows, band by band side by side, so that a step runs over all
    // bands without a branch. Coefficients are per control step.
    struct Followers
    {
        alignas (32) double level[kNumBands], threshold[kNumBands], range[kNumBands];
        alignas (32) double thresholdTarget[kNumBands], rangeTarget[kNumBands], attack[kNumBands], release[kNumBands];
        alignas (32) double offset[kNumBands], designedOffset[kNumBands];
        alignas (32) double hearing[kNumBands]; // 1 where the band hears its detector, 0 where it returns to rest
    };

    // The detectors of all bands side by side, band j in lanes 2j and 2j + 1 (its two channels, or
    // its one signal and silence), so that one pass runs them all; each lane's peak is the loudest
    // power since the last control step.
    static constexpr int kDetectorLanes = 2 * kNumBands;
    static_assert (kDetectorLanes <= kMaxParallelLanes && kDetectorLanes % 4 == 0);

    // The frames of one run, and the control steps in it.
    static constexpr int kRunFrames = 64;
    static constexpr int kStepsPerRun = kRunFrames / dynamics::kControlInterval;

    // Where a band's gain sections move from a control step to the next, and by how much a sample.
    struct Ramp
    {
        std::array<BiquadCoefficients, 2> to, step;
    };

    void design (int band, const BandSettings& current) noexcept;
    void processRun (const float* const* dry, int start, double* frames, int count, bool stereo,
                     const std::array<double, kNumBands>& mix) noexcept;
    void gatherDetectorInputs (const float* const* dry, int start, int count, bool stereo) noexcept;
    // A control step from the detectors' peaks since the last, planning the gain sections' ramps.
    void controlStep (const double* peaks, int step) noexcept;
    void planRamp (int band, int step) noexcept;
    // Bells redesigned together, two at a time, their amplitudes in lanes.
    void planBellRamps (std::uint32_t which, int step) noexcept;
    // The ramp of a band's gain sections from their last design to `to`, from control step `step` on.
    void startRamp (int band, int step, const BiquadCoefficients* to) noexcept;
    // The gain sections of `which` bands over a run, band after band.
    void runGainSections (std::uint32_t which, double* frames, int count, bool stereo, const std::array<double, kNumBands>& mix,
                          int firstStep, int numSteps) noexcept;
    // A band of any placement or level, over a run.
    void runBand (int band, double* frames, int count, bool stereo, double mix, int firstStep, int numSteps) noexcept;
    // Up to four consecutive stereo bands of one section at their full level, over a stereo run,
    // frame by frame with their state in registers.
    template <int Size>
    void runStereoBands (const int* group, double* frames, int count, int firstStep, int numSteps) noexcept;
    void beginRamp (int band, int step, GainSection* sections, PairCoefficients* stepPerSample) noexcept;
    void clearState (int band) noexcept;
    // Which lanes run and which bands' gain sections sound, after anything that changes them.
    void updateMasks() noexcept;

    int lanes;
    std::array<Band, kNumBands> bands {};
    Followers followers {};
    ParallelSections detectors {};
    int detectorLanes = 0; // lanes up to the last running band's
    double sampleRate = 48000.0;
    double smoothing = 1.0; // of threshold and range, per control step
    int controlCounter = 0;
    const float* const* side = nullptr;
    int sideChannels = 0;
    bool stereoBlock = true;
    std::uint32_t running = 0;  // bit j: band j's detector or gain section has work to do
    std::uint32_t gathered = 0; // bit j: band j's detector inputs are gathered frame by frame (not the dry pair)
    std::uint32_t sounding = 0; // bit j: band j's gain section runs
    std::uint32_t shaped = 0;   // bit j: band j has a gain section designed
    std::uint32_t bells = 0;    // bit j: that section is a Bell
    std::uint32_t gliding = 0;  // bit j: band j's threshold or range is still on its way to its setting
    BandCascade scratch;

    // A run's dry pairs, the gathered detector inputs, the peaks at each control step and the ramps then planned.
    alignas (32) std::array<double, 2 * kRunFrames> pairs {};
    alignas (32) std::array<double, kRunFrames * kMaxParallelLanes> inputs {};
    alignas (32) std::array<double, kStepsPerRun * kMaxParallelLanes> stepPeaks {};
    std::array<std::array<Ramp, kNumBands>, kStepsPerRun> ramps {};
    std::array<std::uint32_t, kStepsPerRun> rampingAt {}; // bit j: band j ramps from that step on
};
} // namespace velqor
