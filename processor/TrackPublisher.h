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
// Publishes this instance's post-EQ spectrum into the catalogue of the user's instances, for the
// other instances' windows, while this instance's window is open or a window anywhere asks for
// other tracks; withdraws it otherwise. All its work is on the message thread: the audio thread
// only feeds the post-EQ queue, as it does for the analyser, and only while publishing.
//
// The post-EQ queue has one consumer: while the window's analyser drains it, the window hands the
// samples on through push(); otherwise the publisher drains it itself.
class TrackPublisher : private juce::Timer
{
public:
    static constexpr int kPublishHz = 15;
    static constexpr int kIdleHz = 2; // only to notice that a window asks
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

    // This instance's window shows (it publishes whatever others ask).
    void setWindowOpen (bool open);

    // Samples the window drained from the post-EQ queue.
    void push (const float* samples, int count) noexcept;
    // Whether push() wants samples, that is whether it publishes.
    bool isPublishing() const noexcept { return publishing; }

    // One round of what the timer does: decide whether to publish, then drain, analyse and publish
    // or withdraw. `seconds` since the last round drives the ballistics.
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
    void stopPublishing();

    AnalyzerFeed& feed;
    std::string segmentName;
    std::unique_ptr<TrackCatalogue> tracks;
    juce::String name;
    std::string nameUtf8;
    std::optional<juce::Colour> colour;
    bool windowOpen = false, publishing = false;
    std::atomic<double> sampleRate { 48000.0 };

    juce::dsp::FFT fft { kFftOrder };
    std::vector<float> ring, window, fftData, scratch;
    int writeIndex = 0;
    std::array<float, tracks::kSummaryBins> latestDb {}, heldDb {};
};
} // namespace velqor
