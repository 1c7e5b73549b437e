#pragma once

#include "processor/BandSettings.h"
#include "processor/BiquadSection.h"
#include "processor/DynamicBands.h"
#include "processor/EngineProbe.h"
#include "processor/FilterDesign.h"
#include "processor/SectionLanes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velqor
{
// The real-time filter core, used only on the audio thread. Twelve bands in series, each up to four
// sections per channel, with smoothing of every change: frequency, gain and Q glide, everything else
// crossfades. No allocation, no locks, no exceptions.
//
// The work follows a plain per-sample description, but settled values are not recomputed: a band is
// redesigned only when its settings moved, a glide that reached its target within 1e-12 stops, a
// block in which nothing moves skips the glide, and a crossfade level within 1e-12 of its target
// snaps to it. While every crossfade rests, whole runs of samples go through pipelined cascades
// (SectionLanes.h) without any mixing.
class EQEngine
{
public:
    static constexpr int kMaxSections = 4;
    // Glides and redesigns step every this many samples, where the settled run's coefficient switches fall.
    static constexpr int kSmoothingInterval = CoefficientSwitches::interval;

    using Chain = std::array<BiquadSection, kMaxSections>;

    // Lanes per stage in the settled path: 4 where the processor has AVX2 and FMA, else 2 (SSE2).
    // Tests ask for 2 to check the narrow form on any machine.
    explicit EQEngine (int lanesPerStage = lanes::wideLanesAvailable() ? 4 : 2) noexcept;

    // Resets every filter and snaps all smoothing to the given settings.
    void prepare (double newSampleRate, const BandSnapshot& bands, double outputDb, bool bypassed) noexcept;

    // The start of a block: the new parameter snapshot becomes the target, bands that were added,
    // removed or restructured get their bookkeeping, and the solo band is latched (>= 12 or < 0: none).
    void setTargets (const BandSnapshot& snapshot, double outputDb, bool bypassed, int soloBand) noexcept;

    // In-place processing of one block; returns the largest magnitude of the output. The side-chain's
    // channels, when a host connected one, are what dynamic bands set to it listen to.
    float process (float* const* channels, int numChannels, int numSamples, const float* const* sideChain = nullptr, int sideChainChannels = 0) noexcept;

    // A dynamic band's detected level and gain, as the last block left them, and whether any band's
    // dynamic part still runs.
    DynamicReading dynamicReading (int band) const noexcept { return dynamics.reading (band); }
    bool dynamicsRunning() const noexcept { return dynamics.isRunning(); }

    // What the smoothing has reached, for tests.
    EngineProbe probe() const noexcept;

private:
    // Redesign of the bands and the audition filter from currentBands.
    void updateCoefficients() noexcept;
    bool isAudible (int band) const noexcept;
    double bandMixTarget (int band) const noexcept;
    bool crossfadesSettled() const noexcept;
    bool needsRedesign() const noexcept;

    void glideTowardsTargets() noexcept;
    // What a band glides towards: its own values while it fades out, removed or waiting for a
    // change of shape, slope or placement, so that it fades out as it sounded. (Retuning a filter
    // near the top of the band in the first steps of a glide is quick enough to click.)
    const BandSettings& heldOrTarget (size_t band) const noexcept
    {
        return structurePending[band] || ! targetBands[band].used ? currentBands[band] : targetBands[band];
    }
    void designBandNow (int band) noexcept;
    void installDesign (int band) noexcept;
    void clearBandState (int band) noexcept;
    void installPendingStructure (int band) noexcept;

    float processSample (float* const* channels, int numChannels, int index) noexcept;
    float processSettledRun (float* const* channels, int numChannels, int start, int count) noexcept;
    float processSettledChunk (float* const* channels, int numChannels, int start, int count, const CoefficientSwitches& switches) noexcept;
    void gatherSettledRun (bool stereo) noexcept;
    void refreshSettledRun (SectionLanes* target, SectionLanes& auditionTarget) noexcept;
    CoefficientSwitches designSwitches (int first, int numFrames) noexcept;
    void adoptLastSwitch (const CoefficientSwitches& switches) noexcept;
    void scatterSettledRun() noexcept;
    void advanceCrossfades() noexcept;
    void finishBlock() noexcept;

    // A value with its natural logarithm, recomputed only when the value changes.
    struct CachedLog
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        double logarithm = 0.0;

        double of (double v) noexcept
        {
            if (v != value)
            {
                value = v;
                logarithm = std::log (v);
            }
            return logarithm;
        }
    };

    // One glide step on a logarithmic scale, for frequency and Q, in two halves around the
    // exponential, which is taken for all bands together: the next logarithm, then the next value
    // from its exponential (the target itself once within the tolerance).
    static double nextLog (double value, double target, CachedLog& valueLog, CachedLog& targetLog, double coefficient) noexcept;
    static double settleLog (double next, double logNext, double target, CachedLog& valueLog) noexcept;

    // The audition band-pass for the latched solo band: its frequency and Q.
    struct AuditionDesign
    {
        double freq = 0.0, q = 0.0;
        bool operator== (const AuditionDesign& other) const noexcept { return freq == other.freq && q == other.q; }
    };
    AuditionDesign auditionDesignFor (const BandSettings& band) const noexcept;

    std::array<std::array<Chain, 2>, kNumBands> bandChains {};
    std::array<int, kNumBands> sectionCount {};
    std::array<BiquadSection, 2> auditionFilter {};
    BandSnapshot currentBands = makeFlatBands();
    BandSnapshot targetBands = makeFlatBands();
    double sampleRate = 48000.0;
    double outputGain = 1.0, outputGainTarget = 1.0;
    double wetMix = 1.0, wetMixTarget = 1.0;
    double rampCoefficient = 0.002;
    double auditionMix = 0.0;
    int smoothingCounter = 0;
    int auditionBand = -1;
    std::array<bool, kNumBands> structurePending {};
    DynamicBands dynamics;
    std::array<double, kNumBands> bandMix {};
    int lanesPerStage;

    std::array<CachedLog, kNumBands> freqLog, qLog, targetFreqLog, targetQLog;

    // A glide step's next logarithms (frequencies, then Qs) and their exponentials.
    std::array<double, 2 * kNumBands> glideLogs {}, glideValues {};

    // The one-section bands of one redesign, designed together: their bands, designs, and the
    // sines, cosines and exponentials those need.
    std::array<int, kNumBands> batchBands {};
    std::array<SectionDesign, kNumBands> batchDesigns;
    std::array<double, kNumBands> batchOmega {}, batchExponent {}, batchSine {}, batchCosine {}, batchAmplitude {};

    // What each band's coefficients were last designed from; a redesign from equal settings is skipped.
    BandSnapshot designedFrom {};
    std::array<bool, kNumBands> designValid {};
    BandCascade designScratch;
    AuditionDesign auditionDesign;
    bool auditionDesignValid = false;
    double glideCoefficient = 0.0;
    double radiansPerHz = radiansPerHzAt (sampleRate);
    bool redesignDue = true; // the next 16-sample boundary glides and redesigns

    // Bands whose filters ran in this block (bit 12: the audition filter), the only ones whose state
    // the end of the block needs to look at; bands redesigned since the settled run last looked.
    static constexpr int kAuditionBit = kNumBands;
    std::uint32_t ranThisBlock = 0, redesignedBands = 0;

    // The settled run: the sounding sections copied out of bandChains into stages of lanes, in
    // segments that each filter one signal (or both stereo channels) through consecutive bands.
    struct LaneSource
    {
        int band = -1; // -1: an identity section filling the last stage
        BiquadSection* section = nullptr; // in bandChains, set by each gathering of the settled run
    };
    struct Segment
    {
        StereoPlacement place;
        bool stereo; // both channels in each stage, else consecutive sections of one signal
        int firstStage, numStages;
    };
    static constexpr int kChunk = 1024; // frames per pass through the work buffers
    std::array<SectionLanes, kMaxStages> stages;
    std::array<std::array<LaneSource, kMaxLanes>, kMaxStages> stageSources;
    std::array<Segment, kNumBands> segments;
    int numStages = 0, numSegments = 0;
    SectionLanes auditionStage;
    bool settledStereo = true; // the layout of the audition stage's lanes

    // While bands glide, the redesigns of a pass are made ahead, each a copy of the stages and the
    // audition stage with the new coefficients, and switched inside the running cascades.
    static constexpr int kMaxSwitches = 32;
    std::array<SectionLanes, kMaxSwitches * (kMaxStages + 1)> switchSets;
    alignas (16) std::array<double, 2 * kChunk> frames; // interleaved left and right
    alignas (16) std::array<double, kChunk> signal;
};

// The settled run's stages hold every section of every band.
static_assert (kMaxStages == kNumBands * EQEngine::kMaxSections);
} // namespace velqor
