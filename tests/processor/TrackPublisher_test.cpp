// Publishing this instance for the others: its name and colour always, its spectrum only while a
// window shows it or its own window compares, the post-EQ signal's levels with their fall, one
// reader of the post-EQ queue, and two processors in one process seeing each other with the
// host's track names.

#include "processor/EQProcessor.h"
#include "processor/TrackPublisher.h"
#include "processor/support/AudioRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace velqor
{
namespace
{
constexpr double kRate = 48000.0;
constexpr double kRound = 1.0 / TrackPublisher::kPublishHz;

std::vector<float> sine (double hz, float amplitude, int count)
{
    std::vector<float> samples (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / kRate));
    return samples;
}

std::vector<PublishedTrack> listOf (const TrackCatalogue& catalogue)
{
    std::vector<PublishedTrack> tracks (catalogue::kSlotCount);
    tracks.resize (static_cast<size_t> (catalogue.list (tracks.data(), catalogue::kSlotCount)));
    return tracks;
}

const PublishedTrack* find (const std::vector<PublishedTrack>& tracks, std::uint64_t id)
{
    const auto found = std::find_if (tracks.begin(), tracks.end(), [id] (const auto& t) { return t.id == id; });
    return found != tracks.end() ? &*found : nullptr;
}

// The loudest published point: its level and frequency.
std::pair<float, double> loudest (const PublishedTrack& track)
{
    const auto* peak = std::max_element (track.binsDb, track.binsDb + track.numBins);
    return { *peak, tracks::summaryFrequencyHz (static_cast<int> (peak - track.binsDb), track.numBins) };
}

// A catalogue of the test's own, so that no instance of the user's sees or disturbs it.
class TrackPublisherTest : public ::testing::Test
{
protected:
    TrackPublisherTest() { shm_unlink (name.c_str()); }
    ~TrackPublisherTest() override { shm_unlink (name.c_str()); }

    const std::string name = "/velqor-publisher-test-" + std::to_string (getpid());
    AnalyzerFeed feed;
    TrackCatalogue window { name };
    TrackPublisher publisher { feed, name };
};

TEST_F (TrackPublisherTest, IsAlwaysListedAndPublishesItsSpectrumOnlyWhileShownOrComparing)
{
    publisher.setTrack ("Bass", juce::Colour (0xff3366ffu));
    struct Case
    {
        bool comparing, wanted, publishes;
    };
    // A wish lasts the expiry, so the cases without one come first.
    for (const auto& c : { Case { false, false, false }, Case { true, false, true }, Case { false, false, false },
                           Case { false, true, true }, Case { true, true, true } })
    {
        publisher.setComparing (c.comparing);
        if (c.wanted)
            window.want (publisher.openCatalogue().getSlot(), publisher.openCatalogue().getId());
        publisher.update (kRate, kRound);
        const auto tracks = listOf (window);
        SCOPED_TRACE (testing::Message() << "comparing " << c.comparing << ", wanted " << c.wanted);
        EXPECT_EQ (publisher.isPublishing(), c.publishes);
        EXPECT_EQ (feed.publishing.load(), c.publishes) << "the audio thread feeds the queue only while publishing";
        ASSERT_EQ (tracks.size(), 1u);
        EXPECT_STREQ (tracks[0].name, "Bass");
        EXPECT_TRUE (tracks[0].hasColour);
        EXPECT_EQ (tracks[0].colourArgb, 0xff3366ffu);
        EXPECT_EQ (tracks[0].numBins, c.publishes ? tracks::kSummaryBins : 0);
    }
}

TEST_F (TrackPublisherTest, PublishesTheQueuedSignalsLevelsWhichFallAtTheirRate)
{
    publisher.setComparing (true);
    publisher.update (kRate, kRound);
    ASSERT_TRUE (publisher.isPublishing());

    // -6 dB at 1 kHz, queued as the audio thread queues it.
    const auto tone = sine (1000.0, 0.5f, 8192);
    feed.postEq.pushSamples (tone.data(), nullptr, static_cast<int> (tone.size()));
    publisher.update (kRate, kRound);
    EXPECT_EQ (feed.postEq.fifo.getNumReady(), 0) << "with the window's analyser off the publisher drains the queue";
    auto tracks = listOf (window);
    ASSERT_EQ (tracks.size(), 1u);
    const auto [level, hz] = loudest (tracks[0]);
    EXPECT_NEAR (level, -6.0f, 1.0f);
    EXPECT_NEAR (hz, 1000.0, 30.0);
    EXPECT_LT (tracks[0].binsDb[0], -80.0f) << "20 Hz holds nothing";

    // While the window's analyser runs it is the queue's reader and hands the samples on; silence
    // lets the level fall by the rate times the time since the last round.
    feed.active = true;
    feed.postEq.pushSamples (tone.data(), nullptr, 100);
    const std::vector<float> silence (8192, 0.0f);
    publisher.push (silence.data(), static_cast<int> (silence.size()));
    publisher.update (kRate, 0.1);
    EXPECT_EQ (feed.postEq.fifo.getNumReady(), 100) << "the publisher must not read the window's queue";
    tracks = listOf (window);
    ASSERT_EQ (tracks.size(), 1u);
    EXPECT_NEAR (loudest (tracks[0]).first, level - 0.1f * TrackPublisher::kFallDbPerSecond, 0.5f);
}

TEST_F (TrackPublisherTest, NonFiniteSamplesCountAsSilence)
{
    publisher.setComparing (true);
    publisher.update (kRate, kRound);
    std::vector<float> samples (8192, std::numeric_limits<float>::quiet_NaN());
    samples[100] = std::numeric_limits<float>::infinity();
    publisher.push (samples.data(), static_cast<int> (samples.size()));
    publisher.update (kRate, kRound);
    for (const auto level : publisher.publishedDb())
        ASSERT_EQ (level, tracks::kSilenceDb);
}

// Two processors in one process, on the user's own catalogue: B shows in A's list with the host's
// track name, and its spectrum once A's window asks for it; it leaves the list when it goes. Other instances of the user may
// be publishing meanwhile, so B is looked for by its id.
TEST (TrackPublisher, TwoProcessorsInOneProcessSeeEachOther)
{
    AudioRig a (kRate, 2);
    auto b = std::make_unique<AudioRig> (kRate, 2);
    const auto trackName = "Kick " + std::to_string (getpid());
    juce::AudioProcessor::TrackProperties track;
    track.name = "  " + trackName + " ";
    track.colour = juce::Colours::red;
    b->processor.updateTrackProperties (track);

    auto& listing = a.processor.trackPublisher().openCatalogue();
    auto& publishing = b->processor.trackPublisher();
    ASSERT_TRUE (listing.isAvailable());
    publishing.update (kRate, kRound);
    EXPECT_FALSE (publishing.isPublishing());
    listing.want (publishing.openCatalogue().getSlot(), publishing.openCatalogue().getId());
    publishing.update (kRate, kRound);
    ASSERT_TRUE (publishing.isPublishing());
    b->run (b->sine (200.0, 0.25, 0.25), 8192);
    publishing.update (kRate, kRound);

    const auto id = publishing.openCatalogue().getId();
    const auto tracks = listOf (listing);
    const auto* seen = find (tracks, id);
    ASSERT_NE (seen, nullptr);
    EXPECT_EQ (std::string (seen->name), trackName) << "the host's name, trimmed";
    EXPECT_EQ (seen->colourArgb, juce::Colours::red.getARGB());
    EXPECT_NEAR (loudest (*seen).second, 200.0, 10.0);
    EXPECT_NEAR (loudest (*seen).first, -12.0f, 1.0f);
    EXPECT_EQ (find (tracks, a.processor.trackPublisher().openCatalogue().getId()), nullptr) << "A does not list itself";

    b.reset();
    EXPECT_EQ (find (listOf (listing), id), nullptr);
}
} // namespace
} // namespace velqor
