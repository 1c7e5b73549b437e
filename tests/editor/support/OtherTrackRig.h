#pragma once

#include "editor/OtherTracks.h"
#include "processor/TrackCatalogue.h"
#include "processor/TrackSummary.h"

#include <array>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace velqor
{
// A catalogue of the test's own, removed before and after, so that no instance of the user sees it.
struct TestSegment
{
    TestSegment() { shm_unlink (name.c_str()); }
    ~TestSegment() { shm_unlink (name.c_str()); }
    const std::string name = "/velqor-other-tracks-test-" + std::to_string (getpid());
};

// This window's view of other tracks, and another instance ("Bass", green) publishing into the
// same catalogue the levels the test gives it.
struct OtherTrackRig
{
    using Levels = std::array<float, tracks::kSummaryBins>;

    TestSegment segment;
    TrackCatalogue mine { segment.name };
    std::unique_ptr<TrackCatalogue> theirs = std::make_unique<TrackCatalogue> (segment.name);
    OtherTracksChoice choice;
    OtherTracks others { mine, choice };
    static constexpr std::uint32_t kGreen = 0xff33cc66u;

    // dbInside from lowHz to highHz on the summary's axis, -100 dB elsewhere.
    static Levels band (double lowHz, double highHz, float dbInside)
    {
        Levels levels;
        for (int i = 0; i < tracks::kSummaryBins; ++i)
        {
            const auto hz = tracks::summaryFrequencyHz (i, tracks::kSummaryBins);
            levels[static_cast<size_t> (i)] = hz >= lowHz && hz <= highHz ? dbInside : -100.0f;
        }
        return levels;
    }

    bool publish (const Levels& levels)
    {
        return theirs->publish ("Bass", 4, true, kGreen, levels.data(), tracks::kSummaryBins);
    }
};
} // namespace velqor
