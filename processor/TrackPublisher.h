#pragma once

#include "processor/AnalyzerFifo.h"
#include "processor/TrackCatalogue.h"
#include "processor/TrackSummary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velqor
{
// Keeps this instance in the catalogue of the user's instances for as long as it lives: its
// track's name and colour with a heartbeat at kIdleHz, so that every window's menu lists every
// instance at once. Its post-EQ spectrum it analyses and publishes at kPublishHz only while a
// window somewhere shows its track, or while its own window compares other tracks with it. All its
// work is on the message thread: the audio thread only feeds the post-EQ queue, as it does for the
// analyser, and only while the spectrum is analysed.
//
// The post-EQ queue has one consumer: while the window's analyser drains it, the window hands the
// samples on through push(); otherwise the publisher drains it itself.
class TrackPublisher : private juce::Timer
{
public:
    static constexpr int kPublishHz = 15;
    // The heartbeat without a spectrum: four in the catalogue's expiry, so that a late round or
    // two on a busy message thread does not drop the instance from the others' menus.
    static constexpr int kIdleHz = 2;
    static constexpr int kFftOrder = 12;
    // How fast a published level falls after a peak, so that a graph drawn from a few frames a
    // second does not flicker.
    static constexpr float kFallDbPerSecond = 40.0f;

    // segmentName: the catalogue's; empty for the current user's own.
    explicit TrackPublisher (AnalyzerFeed&, std::string segmentName = {});
    ~TrackPublisher() override;

    // The host's name and colour of the track, for the others' menus; empty and none when the
    // host gives none.
    void setTrack (const juce::String& name, std::optional<juce::Colour> colour);
    const juce::String& trackName() const noexcept { return name; }

    // This instance's window compares other tracks with this one, and so needs its spectrum.
    void setComparing (bool comparing);

    // Samples the window drained from the post-EQ queue.
    void push (const float* samples, int count) noexcept;
    // Whether it analyses and publishes the spectrum, and so push() wants samples.
    bool isPublishing() const noexcept { return publishing; }

    // One round of what the timer does: decide whether the spectrum is needed, then drain, analyse
    // and publish it, or publish the name and colour alone. `seconds` since the last round drives
    // the ballistics.
    void update (double sampleRate, double seconds);
    // The processing rate, from whichever thread prepares the processor.
    void setSampleRate (double rate) noexcept { sampleRate = rate; }

    // The catalogue, opened on first use; null before.
    TrackCatalogue* catalogue() noexcept { return tracks.get(); }
    TrackCatalogue& openCatalogue();

    const std::array<float, tracks::kSummaryBins>& publishedDb() const noexcept { return heldDb; }

private:
    void timerCallback() override;
    void drainFeed() noexcept;
    void analyse (double rate, double seconds) noexcept;

    AnalyzerFeed& feed;
    std::string segmentName;
    std::unique_ptr<TrackCatalogue> tracks;
    juce::String name;
    std::string nameUtf8;
    std::optional<juce::Colour> colour;
    bool comparing = false, publishing = false;
    std::atomic<double> sampleRate { 48000.0 };

    juce::dsp::FFT fft { kFftOrder };
    std::vector<float> ring, window, fftData, scratch;
    int writeIndex = 0;
    std::array<float, tracks::kSummaryBins> latestDb {}, heldDb {};
};
} // namespace velqor
