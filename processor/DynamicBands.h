#pragma once

#include "processor/BandControl.h"
#include "processor/BandSettings.h"
#include "processor/BiquadSection.h"
#include "processor/FilterDesign.h"

#include <array>
#include <cstdint>

namespace velqor
{
// The moving part of dynamic bands, on the audio thread. Each dynamic band keeps its set shape in
// the engine's cascade; here a detector listens to the dry input (or the side-chain) and a gain
// section of the band's own shape, at the gain the detector calls for, follows the cascade. With
// no band dynamic nothing here runs, so such bands sound exactly as without it.
//
// The gain section's coefficients are worked out again whenever its gain moves, every sample while
// it moves; what does not depend on the gain (sine, cosine, Q) is kept.
class DynamicBands
{
public:
    void prepare (double sampleRate) noexcept;

    // At the start of a block: each band's dynamic settings as set now.
    void setTargets (const BandSnapshot& targets) noexcept;
    // The bands as the engine's smoothing has them (frequency, Q, shape, placement). Cheap when
    // nothing changed, so the engine calls it after every glide step.
    void follow (const BandSnapshot& sounding) noexcept;
    // The side-chain's channels for the block, or none.
    void setSideChain (const float* const* channels, int numChannels) noexcept;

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
        std::array<BiquadSection, 2> detector {};
        GainDesign gainDesign;
        std::array<std::array<BiquadSection, 2>, 2> gainSections {}; // [section][channel]
        int numGainSections = 0;
        bool sectionIdle = true; // at 0 dB with no state left: the gain section is skipped
        double attack = 1.0, release = 1.0;
        double thresholdDb = -30.0, rangeDb = 0.0;
        double levelDb = -120.0, offsetDb = 0.0, designedOffsetDb = 0.0;
    };

    void design (Band& band, const BandSettings& sounding) noexcept;
    void designGain (Band& band) noexcept;
    static void clearState (Band& band) noexcept;
    double detectedPower (Band& band, int index, double dryLeft, double dryRight, bool stereo) noexcept;

    std::array<Band, kNumBands> bands {};
    double sampleRate = 48000.0;
    double smoothing = 0.002; // threshold and range changes glide with it, so automating them does not click
    const float* const* side = nullptr;
    int sideChannels = 0;
    std::uint32_t running = 0; // bit j: band j's detector or gain section has work to do
    BandCascade scratch;
};
} // namespace velqor
