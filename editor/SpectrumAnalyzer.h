#pragma once

#include "editor/AnalyzerSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

namespace velqor
{
// Spectrum of one mono signal for the graph: a ring of the latest samples, a Hann-windowed FFT,
// levels on a logarithmic frequency axis with rise and fall ballistics. Knows nothing of the GUI;
// the editor's refresh tick drives it on the message thread.
class SpectrumAnalyzer
{
public:
    // Level a display point starts from, and the one a non-finite level is reset to.
    static constexpr float floorDb = -140.0f;

    // (Re)configures for an FFT of 2^order points (order 1 or more) at that rate; nothing happens
    // when neither changed.
    void prepare (int order, double newSampleRate);

    // Appends samples to the ring; dropped while unprepared. A non-finite sample counts as silence.
    void push (const float* samples, int count);

    // Analyses the ring into numPoints display levels; decay sets how slowly levels fall, rise how
    // much of the way up they go at once. Allocates only when the point count changes. Returns
    // whether a level the display shows (above hiddenBelowDb) moved, so that a display of a
    // settled spectrum need not be redrawn.
    bool computeSpectrum (int numPoints, float decay, float rise = analyzer::kRisePerTick);

    // Levels below this are drawn at the display's floor; their movements are not visible.
    static constexpr float hiddenBelowDb = -110.0f;

    int getFftSize() const noexcept { return fftSize; }
    double getSampleRate() const noexcept { return sampleRate; }

    std::vector<float> displayDb;
    bool hasSignal = false;

private:
    // Oldest-first windowed copy of the ring into fftData; returns the largest sample magnitude.
    float windowRing() noexcept;
    // Bin magnitudes of the windowed block, normalised so that a full-scale sine reads about 1.
    void transform() noexcept;
    void powersForPoints (int numPoints) noexcept;
    // The transform's levels, smoothed across neighbouring points, become the display's targets.
    void smoothPowersIntoTargets() noexcept;
    // Moves the display towards the targets; returns whether a shown level moved by more than a
    // hundredth of a dB.
    bool applyBallistics (float decay, float rise) noexcept;

    // A new spectrum is taken each time an eighth of the window has arrived.
    static constexpr int kHopsPerWindow = 8;

    int fftOrder = 0;
    int fftSize = 0;
    int writeIndex = 0;
    double sampleRate = 48000.0;
    double windowSum = 0.0; // normalises bin magnitudes for the window's coherent gain
    std::unique_ptr<juce::dsp::FFT> fft; // complex, of half the block: the real block goes in as pairs
    std::vector<float> ring, window, fftData, magnitudes;
    std::vector<std::complex<float>> twiddles; // e^(-2 pi i k / fftSize) for k = 0 .. fftSize / 2
    std::vector<float> power; // tilted power per display point, kept between ticks to avoid allocating
    std::vector<float> targetDb; // the latest spectrum's level per display point
    int samplesSinceTransform = 0;
};
} // namespace velqor
