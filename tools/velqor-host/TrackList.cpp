/*
 * Polls the shared catalogue of tracks for waitMs, marking every listed track as wanted on each
 * round so its instance publishes a spectrum, then prints the last round's list with each track's
 * slot, name, colour and loudest spectrum bin with its frequency. When the catalogue is
 * unavailable, it prints an error and returns exit code 1 before any polling.
 */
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

    // Asking for every listed track's spectrum, as a window showing them all would: the instances
    // start publishing it within their heartbeat's round.
    std::vector<velqor::PublishedTrack> tracks (velqor::catalogue::kSlotCount);
    int count = 0;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitMs);
    for (;;)
    {
        // The list is read and asked for before the deadline is checked, so a waitMs of 0 still
        // lists and asks once; each later round sleeps at most 100 ms.
        count = catalogue.list (tracks.data(), static_cast<int> (tracks.size()));
        for (int t = 0; t < count; ++t)
            catalogue.want (tracks[static_cast<size_t> (t)].slot, tracks[static_cast<size_t> (t)].id);
        if (juce::Time::getMillisecondCounter() >= end)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (100, waitMs)));
    }
    std::cout << "tracks: " << count << "\n";
    for (int t = 0; t < count; ++t)
    {
        const auto& track = tracks[static_cast<size_t> (t)];
        // The search starts at bin 0 and only a strictly louder bin replaces it, so ties keep the
        // lower bin; with no bins the loop does nothing and the line says there is no spectrum
        // yet.
        int loudest = 0;
        for (int bin = 1; bin < track.numBins; ++bin)
            if (track.binsDb[bin] > track.binsDb[loudest])
                loudest = bin;
        // Only the low 24 bits are printed, which drops alpha, padded to six hex digits:
        // 0xff00ff00 prints 00ff00.
        const auto colour = track.hasColour ? juce::String::toHexString (static_cast<int> (track.colourArgb & 0xffffffu)).paddedLeft ('0', 6)
                                            : juce::String ("none");
        std::cout << "  slot " << track.slot << " | " << track.displayName() << " | " << colour << " | ";
        if (track.numBins > 0)
            std::cout << juce::String (track.binsDb[loudest], 1) << " dB at "
                      << juce::roundToInt (velqor::tracks::summaryFrequencyHz (loudest, track.numBins)) << " Hz\n";
        else
            std::cout << "no spectrum yet\n";
    }
    return 0;
}
