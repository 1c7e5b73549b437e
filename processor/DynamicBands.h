#pragma once

#include "processor/BandControl.h"
#include "processor/BandSettings.h"
#include "processor/BiquadSection.h"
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
class DynamicBands
{
public:
    // A section whose coefficients both channels share, with the state of each.
    struct GainSection
    {
        BiquadCoefficients c;
        double z1[2] = {}, z2[2] = {};

        double process (int channel, double x) noexcept
        {
            const double y = c.b0 * x + z1[channel];
            z1[channel] = c.b1 * x + z2[channel] - c.a1 * y;
            z2[channel] = c.b2 * x - c.a2 * y;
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

    // One frame: the dry input for the detectors, the cascade's output in `left` and `right`, which
    // the gain sections change in place, each blended in at its band's level `mix`.
    void processFrame (int index, double dryLeft, double dryRight, double& left, double& right, bool stereo,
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
        // The gain sections as they run, the design they move to, and their step per sample.
        std::array<GainSection, 2> gainSections {};
        std::array<BiquadCoefficients, 2> designedGain {}, gainStep {};
        int numGainSections = 0;
        bool ramping = false;
        bool sectionIdle = true; // at 0 dB with no state left: the gain section is skipped
        double attack = 1.0, release = 1.0; // per control step
        double thresholdDb = -30.0, rangeDb = 0.0;
        double levelDb = -120.0, offsetDb = 0.0, designedOffsetDb = 0.0;
    };

    // The detectors of all bands side by side, band j in lanes 2j and 2j + 1 (its two channels, or
    // its one signal and silence), so that one pass runs them all; each lane's peak is the loudest
    // power since the last control step.
    static constexpr int kDetectorLanes = 2 * kNumBands;
    static_assert (kDetectorLanes <= kMaxParallelLanes && kDetectorLanes % 4 == 0);

    void design (int band, const BandSettings& current) noexcept;
    void controlStep() noexcept;
    void rampGain (Band& band) noexcept;
    void clearState (int band) noexcept;
    void gatherDetectorInputs (int index, double dryLeft, double dryRight, bool stereo) noexcept;
    void runDetectors (double dryLeft, double dryRight) noexcept;
    // Which lanes run and which bands' gain sections sound, after anything that changes them.
    void updateMasks() noexcept;

    int lanes;
    std::array<Band, kNumBands> bands {};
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
    BandCascade scratch;
};
} // namespace velqor
