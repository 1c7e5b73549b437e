/*
 * Runs the publisher's rounds on the message thread. Each round opens the catalogue on first use
 * and decides, from the own window's comparing and the catalogue's wanted flag, whether the
 * spectrum is needed; when that answer changes it resets the analysis state and switches the timer
 * between kIdleHz and kPublishHz. While publishing, samples enter a ring of kFftSize floats,
 * either through push() from the window or by draining the post-EQ queue here, and analyse() turns
 * the ring into held summary levels. Every round ends with a publish, which also serves as the
 * heartbeat.
 */
#include "processor/TrackPublisher.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
namespace
{
// With kFftOrder 12 this is 4096 samples, about 85 ms at 48 kHz.
constexpr int kFftSize = 1 << TrackPublisher::kFftOrder;
constexpr int kScratchSize = 4096;
} // namespace

TrackPublisher::TrackPublisher (AnalyzerFeed& f, std::string segment)
    : feed (f),
      segmentName (std::move (segment)),
      ring (static_cast<size_t> (kFftSize), 0.0f),
      window (static_cast<size_t> (kFftSize)),
      fftData (static_cast<size_t> (2 * kFftSize), 0.0f),
      scratch (static_cast<size_t> (kScratchSize), 0.0f)
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), window.size(),
                                                               juce::dsp::WindowingFunction<float>::hann, false);
    heldDb.fill (tracks::kSilenceDb);
    latestDb.fill (tracks::kSilenceDb);
    // Not in the constructor's thread's way: the catalogue is opened on the first round.
    startTimerHz (kIdleHz);
}

TrackPublisher::~TrackPublisher()
{
    stopTimer();
    // Without this the audio thread would keep filling a queue that nothing drains once the timer
    // has stopped.
    feed.publishing = false;
}

TrackCatalogue& TrackPublisher::openCatalogue()
{
    if (tracks == nullptr)
        tracks = std::make_unique<TrackCatalogue> (segmentName);
    return *tracks;
}

void TrackPublisher::setTrack (const juce::String& trackName, std::optional<juce::Colour> trackColour)
{
    name = trackName;
    nameUtf8 = trackName.toStdString();
    colour = trackColour;
}

void TrackPublisher::setComparing (bool shouldCompare)
{
    if (shouldCompare == comparing)
        return;
    comparing = shouldCompare;
    // Start the spectrum at once rather than at the heartbeat's next round.
    if (comparing && ! publishing)
        startTimerHz (kPublishHz);
}

void TrackPublisher::push (const float* samples, int count) noexcept
{
    if (! publishing)
        return;
    for (int i = 0; i < count; ++i)
    {
        // A non-finite sample becomes 0, so it cannot spoil every frame for the kFftSize samples
        // it would stay in the ring.
        ring[static_cast<size_t> (writeIndex)] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        writeIndex = (writeIndex + 1) % kFftSize;
    }
}

void TrackPublisher::timerCallback()
{
    // The timer's interval in milliseconds becomes the round's seconds. At kPublishHz that is
    // about 66 ms, so held levels fall by about 40 × 0.066 ≈ 2.7 dB per round.
    update (sampleRate.load(), getTimerInterval() / 1000.0);
}

void TrackPublisher::update (double rate, double seconds)
{
    auto& catalogue = openCatalogue();
    if (! catalogue.isAvailable())
        return;

    const bool wanted = comparing || catalogue.isWanted();
    if (wanted != publishing)
    {
        publishing = wanted;
        feed.publishing = wanted;
        // Clearing on each switch keeps old audio and old peaks out of the first frames published.
        std::fill (ring.begin(), ring.end(), 0.0f);
        heldDb.fill (tracks::kSilenceDb);
        startTimerHz (wanted ? kPublishHz : kIdleHz);
    }

    if (publishing)
    {
        // While the window's analyser runs it drains the queue and hands the samples on.
        if (! feed.active.load())
            drainFeed();
        analyse (rate, seconds);
    }
    catalogue.publish (nameUtf8.data(), nameUtf8.size(), colour.has_value(), colour.has_value() ? colour->getARGB() : 0u,
                       heldDb.data(), publishing ? tracks::kSummaryBins : 0);
}

void TrackPublisher::drainFeed() noexcept
{
    auto& fifo = feed.postEq.fifo;
    for (;;)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        // Each pass takes at most kScratchSize samples, in up to two regions because the queue
        // wraps. The loop ends only when nothing is ready.
        fifo.prepareToRead (std::min (fifo.getNumReady(), kScratchSize), start1, size1, start2, size2);
        if (size1 + size2 <= 0)
            return;
        std::copy_n (feed.postEq.buffer.data() + start1, size1, scratch.data());
        std::copy_n (feed.postEq.buffer.data() + start2, size2, scratch.data() + size1);
        fifo.finishedRead (size1 + size2);
        push (scratch.data(), size1 + size2);
    }
}

void TrackPublisher::analyse (double rate, double seconds) noexcept
{
    // Oldest sample first, windowed; a full-scale sine reads about 0 dB.
    float windowSum = 0.0f;
    for (int i = 0; i < kFftSize; ++i)
    {
        const auto w = window[static_cast<size_t> (i)];
        // writeIndex is the oldest sample, so (writeIndex + i) runs from oldest to newest.
        fftData[static_cast<size_t> (i)] = ring[static_cast<size_t> ((writeIndex + i) % kFftSize)] * w;
        windowSum += w;
    }
    std::fill (fftData.begin() + kFftSize, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);
    // For a sine, a bin's magnitude is about the amplitude times half the window's sum, so 2 / sum
    // brings it back to the amplitude.
    const auto scale = windowSum > 0.0f ? 2.0f / windowSum : 0.0f;
    for (int bin = 0; bin <= kFftSize / 2; ++bin)
        fftData[static_cast<size_t> (bin)] *= scale;

    // The bin width is rate / kFftSize, for example 48000 / 4096 ≈ 11.7 Hz. A rate of 0 makes
    // every level silence.
    tracks::summariseSpectrum (fftData.data(), kFftSize / 2 + 1, rate > 0.0 ? rate / kFftSize : 0.0, latestDb.data(),
                               tracks::kSummaryBins);
    tracks::riseAtOnceFallSlowly (heldDb.data(), latestDb.data(), tracks::kSummaryBins, kFallDbPerSecond,
                                  static_cast<float> (seconds), tracks::kSilenceDb);
}
} // namespace velqor
