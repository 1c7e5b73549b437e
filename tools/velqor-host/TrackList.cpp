#include "TrackList.h"

#include "processor/TrackCatalogue.h"
#include "processor/TrackSummary.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <memory>
#include <thread>
#include <vector>

int listPublishedTracks (int waitMs)
{
    velqor::TrackCatalogue catalogue;
    if (! catalogue.isAvailable())
    {
        std::cerr << "velqor-host: the catalogue of tracks is not available\n";
        return 1;
    }

    // Asking as a window does: the instances start publishing within their idle round.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitMs);
    do
    {
        catalogue.watch();
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (100, waitMs)));
    } while (juce::Time::getMillisecondCounter() < end);

    std::vector<velqor::PublishedTrack> tracks (velqor::catalogue::kSlotCount);
    const int count = catalogue.list (tracks.data(), static_cast<int> (tracks.size()));
    std::cout << "tracks: " << count << "\n";
    for (int t = 0; t < count; ++t)
    {
        const auto& track = tracks[static_cast<size_t> (t)];
        int loudest = 0;
        for (int bin = 1; bin < track.numBins; ++bin)
            if (track.binsDb[bin] > track.binsDb[loudest])
                loudest = bin;
        const auto colour = track.hasColour ? juce::String::toHexString (static_cast<int> (track.colourArgb & 0xffffffu)).paddedLeft ('0', 6)
                                            : juce::String ("none");
        std::cout << "  slot " << track.slot << " | " << track.name << " | " << colour << " | "
                  << juce::String (track.binsDb[loudest], 1) << " dB at "
                  << juce::roundToInt (velqor::tracks::summaryFrequencyHz (loudest, track.numBins)) << " Hz\n";
    }
    return 0;
}
