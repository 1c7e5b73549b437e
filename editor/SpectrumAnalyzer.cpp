#include "editor/SpectrumAnalyzer.h"
#include "processor/BandSettings.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
namespace
{
constexpr double lowestHz = kMinFrequencyHz;
constexpr double decadesShown = 3.0; // the band frequencies' range
static_assert (kMaxFrequencyHz / kMinFrequencyHz == 1000.0);
constexpr double tiltExponent = analyzer::kTiltDbPerDecade / 10.0; // of the power, per decade
constexpr double minimumPower = 1.0e-14;
constexpr float silenceThreshold = 1.0e-6f;
} // namespace

void SpectrumAnalyzer::prepare (int order, double newSampleRate)
{
    if (order == fftOrder && std::abs (newSampleRate - sampleRate) < 1.0)
        return;

    fftOrder = order;
    sampleRate = newSampleRate;
    fftSize = 1 << order;
    writeIndex = 0;
    fft = std::make_unique<juce::dsp::FFT> (order - 1);

    const auto size = static_cast<size_t> (fftSize);
    ring.assign (size, 0.0f);
    fftData.assign (2 * size, 0.0f);
    magnitudes.assign (size / 2 + 1, 0.0f);

    twiddles.resize (size / 2 + 1);
    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar (1.0, -juce::MathConstants<double>::twoPi * static_cast<double> (k) / fftSize);

    window.resize (size);
    windowSum = 0.0;
    for (size_t i = 0; i < size; ++i)
    {
        window[i] = static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * static_cast<double> (i)
                                                              / static_cast<double> (fftSize - 1)));
        windowSum += window[i];
    }

    displayDb.clear();
}

void SpectrumAnalyzer::push (const float* samples, int count)
{
    if (fftSize == 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        // One NaN or infinity would otherwise stay in the display for as long as it is in the ring.
        ring[static_cast<size_t> (writeIndex)] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        if (++writeIndex == fftSize)
            writeIndex = 0;
    }
    samplesSinceTransform = std::min (samplesSinceTransform + count, fftSize);
}

bool SpectrumAnalyzer::computeSpectrum (int numPoints, float decay, float rise)
{
    if (fftSize == 0 || numPoints < 2)
        return false;

    const bool hadSignal = hasSignal;
    const bool resized = displayDb.size() != static_cast<size_t> (numPoints);
    if (resized)
    {
        displayDb.assign (static_cast<size_t> (numPoints), floorDb);
        targetDb.resize (static_cast<size_t> (numPoints));
        power.resize (static_cast<size_t> (numPoints));
    }

    // A window shares most of its samples with the one a hop before, so its spectrum is taken
    // only once a hop has arrived; the display eases towards the latest one on every tick.
    if (resized || samplesSinceTransform >= fftSize / kHopsPerWindow)
    {
        samplesSinceTransform = 0;
        hasSignal = windowRing() > silenceThreshold;
        if (hasSignal)
        {
            transform();
            powersForPoints (numPoints);
            smoothPowersIntoTargets();
        }
    }

    // Silence is not drawn: its levels are the floor's.
    if (! hasSignal)
    {
        std::fill (displayDb.begin(), displayDb.end(), floorDb);
        return hadSignal;
    }

    const bool moved = applyBallistics (decay, rise);
    return moved || resized || ! hadSignal;
}

float SpectrumAnalyzer::windowRing() noexcept
{
    // The ring's oldest sample is at writeIndex: copy from there to the end, then from the start.
    const auto oldestRun = static_cast<size_t> (fftSize - writeIndex);
    const auto* oldest = ring.data() + writeIndex;
    float peak = 0.0f;

    for (size_t i = 0; i < static_cast<size_t> (fftSize); ++i)
    {
        const float s = i < oldestRun ? oldest[i] : ring[i - oldestRun];
        fftData[i] = s * window[i];
        peak = std::max (peak, std::abs (s));
    }

    return peak;
}

// A real block of n samples is transformed as n / 2 complex pairs (even sample real, odd sample
// imaginary) and the two interleaved spectra are separated afterwards: half the work of the
// framework's real-only transform, which runs a complex transform of the full size.
void SpectrumAnalyzer::transform() noexcept
{
    const size_t half = static_cast<size_t> (fftSize / 2);
    const auto* pairs = reinterpret_cast<const std::complex<float>*> (fftData.data());
    auto* z = reinterpret_cast<std::complex<float>*> (fftData.data() + fftSize);
    fft->perform (pairs, z, false);

    const auto scale = static_cast<float> (2.0 / windowSum); // a full-scale sine reads about 1
    for (size_t k = 0; k <= half; ++k)
    {
        const auto zk = z[k % half];
        const auto mirrored = std::conj (z[(half - k) % half]);
        const auto evens = 0.5f * (zk + mirrored);
        const auto odds = std::complex<float> (0.0f, -0.5f) * (zk - mirrored);
        const auto bin = evens + twiddles[k] * odds;
        magnitudes[k] = std::sqrt (bin.real() * bin.real() + bin.imag() * bin.imag()) * scale;
    }
}

void SpectrumAnalyzer::powersForPoints (int numPoints) noexcept
{
    const double binWidth = sampleRate / fftSize;
    const double lastBin = static_cast<double> (fftSize / 2);
    const double log2Span = decadesShown * std::log2 (10.0);
    const double log2LowestOverPivot = std::log2 (lowestHz / 1000.0);

    double lo = lowestHz;
    for (int i = 0; i < numPoints; ++i)
    {
        const double hi = lowestHz * std::exp2 (log2Span * (i + 1) / numPoints);
        const double centre = std::sqrt (lo * hi);
        double m = 0.0;

        if ((hi - lo) / binWidth >= 1.0)
        {
            // The point spans whole bins: keep the strongest, so narrow peaks stay visible.
            const double last = std::min (std::floor (hi / binWidth), lastBin);
            for (double k = std::ceil (lo / binWidth); k <= last; k += 1.0)
                m = std::max (m, static_cast<double> (magnitudes[static_cast<size_t> (k)]));
        }
        else
        {
            // Finer than the FFT: interpolate between the two bins around the point's centre.
            const double position = centre / binWidth;
            const double k = std::floor (position);
            if (k + 1.0 <= lastBin)
            {
                const double t = position - k;
                const auto bin = static_cast<size_t> (k);
                m = magnitudes[bin] * (1.0 - t) + magnitudes[bin + 1] * t;
            }
        }

        // (centre / 1000)^0.45, with log2 (centre) = log2 (20) + the point's share of the span.
        const double tilt = std::exp2 (tiltExponent * (log2LowestOverPivot + log2Span * (i + 0.5) / numPoints));
        power[static_cast<size_t> (i)] = static_cast<float> (tilt * m * m);
        lo = hi;
    }
}

void SpectrumAnalyzer::smoothPowersIntoTargets() noexcept
{
    const int numPoints = static_cast<int> (power.size());
    const int radius = std::max (1, numPoints / 120);

    for (int i = 0; i < numPoints; ++i)
    {
        const int first = std::max (0, i - radius);
        const int last = std::min (numPoints - 1, i + radius);
        double sum = 0.0;
        for (int j = first; j <= last; ++j)
            sum += power[static_cast<size_t> (j)];

        targetDb[static_cast<size_t> (i)] = static_cast<float> (10.0 * std::log10 (std::max (minimumPower, sum / (last - first + 1))));
    }
}

bool SpectrumAnalyzer::applyBallistics (float decay, float rise) noexcept
{
    bool moved = false;
    for (size_t i = 0; i < displayDb.size(); ++i)
    {
        const float level = targetDb[i];
        auto& shown = displayDb[i];
        const float before = shown;
        shown = level > shown ? rise * level + (1.0f - rise) * shown
                              : shown * decay + (1.0f - decay) * level;

        // An overflowing transform gives infinities, and those would never decay away.
        if (! std::isfinite (shown))
            shown = floorDb;

        moved = moved || (std::abs (shown - before) > 0.01f && std::max (shown, before) > hiddenBelowDb);
    }
    return moved;
}
} // namespace velqor
