/*
 * Keeps the other tracks the user chose (ids in the choice) matched to the catalogue's slots, and
 * reads their published levels on each frame to work out how much each one masks this track.
 * toggle edits the choice, and syncWithChoice rebuilds the shown list from it. refresh, called
 * each frame with this track's levels and the frame's seconds, reads each track's slot and
 * searches the slots again for missing ones at most every half second. It then fades the masking
 * strengths and gathers the shading; maskingAt and describe answer for the pointer's frequency.
 */
#include "editor/OtherTracks.h"

#include "editor/AnalyzerSettings.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
namespace
{
// How often a chosen track missing from its slot is looked for again: an instance whose slot went
// is either gone for good or back within a heartbeat.
constexpr float kSearchSeconds = 0.5f;

// Rounds to whole dB and writes the sign only for negative results: -3.4 gives the sign and "3
// dB", while -0.4 rounds to 0 and gets none.
juce::String levelText (float db)
{
    const auto rounded = juce::roundToInt (db);
    return (rounded < 0 ? juce::String::fromUTF8 ("\xe2\x88\x92") : juce::String()) + juce::String (std::abs (rounded)) + " dB";
}
} // namespace

OtherTracks::OtherTracks (TrackCatalogue& tracksCatalogue, OtherTracksChoice& tracksChoice)
    : catalogue (tracksCatalogue), choice (tracksChoice)
{
    thisLevels.fill (tracks::kSilenceDb);
    syncWithChoice();
}

std::vector<OtherTracks::MenuEntry> OtherTracks::menuEntries() const
{
    std::vector<PublishedTrack> listed (static_cast<size_t> (catalogue::kSlotCount));
    listed.resize (static_cast<size_t> (catalogue.list (listed.data(), catalogue::kSlotCount)));
    std::vector<MenuEntry> entries;
    for (const auto& track : listed)
        entries.push_back ({ track.id, juce::String::fromUTF8 (track.displayName().c_str()),
                             std::find (choice.chosen.begin(), choice.chosen.end(), track.id) != choice.chosen.end() });
    return entries;
}

void OtherTracks::toggle (std::uint64_t id)
{
    // A chosen id is removed; any other id is added only when it is nonzero and fewer than
    // kMaxChosen are chosen, otherwise the choice stays as it was.
    const auto found = std::find (choice.chosen.begin(), choice.chosen.end(), id);
    if (found != choice.chosen.end())
        choice.chosen.erase (found);
    else if (id != 0 && static_cast<int> (choice.chosen.size()) < kMaxChosen)
        choice.chosen.push_back (id);
    syncWithChoice();
}

void OtherTracks::syncWithChoice()
{
    // Rebuilt in the choice's order. A track already shown keeps its slot, levels and faded
    // masking, so toggling another track does not restart them. Pointers that maskingAt returned
    // into the old list do not survive this.
    std::vector<Track> next;
    next.reserve (choice.chosen.size());
    for (const auto id : choice.chosen)
    {
        const auto kept = std::find_if (shown.begin(), shown.end(), [id] (const Track& t) { return t.id == id; });
        next.push_back (kept != shown.end() ? *kept : Track {});
        next.back().id = id;
    }
    shown = std::move (next);
    secondsSinceSearch = kSearchSeconds; // a new choice is looked for on the next frame
}

void OtherTracks::findSlots()
{
    secondsSinceSearch = 0.0f;
    // Every readable slot is matched against every shown id; a track found in none keeps the slot
    // it had.
    for (int slot = 0; slot < catalogue::kSlotCount; ++slot)
        if (catalogue.read (slot, reading))
            for (auto& track : shown)
                if (track.id == reading.id)
                    track.slot = slot;
}

bool OtherTracks::refresh (const float* thisDb, float seconds)
{
    if (shown.empty())
        return false;

    secondsSinceSearch += seconds;
    const bool anyMissing = std::any_of (shown.begin(), shown.end(), [] (const Track& t) { return t.slot < 0; });
    if (anyMissing && secondsSinceSearch >= kSearchSeconds)
        findSlots();

    std::copy_n (thisDb, tracks::kSummaryBins, thisLevels.begin());
    for (auto& track : shown)
    {
        // A track counts as present only while its slot still reads with its own id. Once it does
        // not, its slot is cleared for the next search, and its masking drops to zero at once
        // rather than fading.
        track.live = track.slot >= 0 && catalogue.read (track.slot, reading) && reading.id == track.id;
        if (! track.live)
        {
            track.slot = -1;
            track.masking.fill (0.0f);
            continue;
        }

        catalogue.want (track.slot, track.id);
        // Made again only when it changed, not on every frame.
        const auto numbered = reading.nameLength == 0 ? track.slot : -1;
        if (numbered != track.numberedFrom || (numbered < 0 && track.name != juce::CharPointer_UTF8 (reading.name)))
            track.name = juce::String::fromUTF8 (reading.displayName().c_str());
        track.numberedFrom = numbered;
        track.colour = reading.hasColour ? juce::Colour (reading.colourArgb).withAlpha (1.0f) : juce::Colour();
        track.numBins = reading.numBins;
        std::copy_n (reading.binsDb, reading.numBins, track.db.begin());
        // Listed but not publishing its spectrum yet: nothing to draw until it does.
        track.live = track.numBins >= 2;

        // Strengths are computed only when the track has as many bins as this track's summary;
        // otherwise zero strengths let its masking fade out through fadeMasking.
        if (track.numBins == tracks::kSummaryBins)
            tracks::maskingStrengths (thisLevels.data(), track.db.data(), strengths.data(), tracks::kSummaryBins);
        else
            strengths.fill (0.0f);
        tracks::fadeMasking (track.masking.data(), strengths.data(), tracks::kSummaryBins, kMaskingFadePerSecond, seconds);
    }
    gatherShading();
    return true;
}

void OtherTracks::gatherShading()
{
    shaded.strength.fill (0.0f);
    shaded.topDb.fill (tracks::kSilenceDb);
    highestDb = tracks::kSilenceDb;
    for (const auto& track : shown)
    {
        if (! track.live)
            continue;
        for (int point = 0; point < track.numBins; ++point)
            highestDb = std::max (highestDb, track.db[static_cast<size_t> (point)] + analyzer::tiltDb (tracks::summaryFrequencyHz (point, track.numBins)));
        if (track.numBins != tracks::kSummaryBins)
            continue;
        // Each point is shaded by the track that masks it most, up to the lower of the two levels:
        // where this track is at -20 dB and the other at -30 dB, the shading reaches -30 dB.
        for (size_t point = 0; point < shaded.strength.size(); ++point)
            if (track.masking[point] > shaded.strength[point])
            {
                shaded.strength[point] = track.masking[point];
                shaded.topDb[point] = std::min (thisLevels[point], track.db[point]);
            }
    }
}

std::optional<OtherTracks::MaskingSpot> OtherTracks::maskingAt (double hz) const
{
    if (! choice.showMasking || ! (hz > 0.0))
        return std::nullopt;

    // Log position of hz between the frequency limits, rounded to the nearest summary point and
    // clamped. The geometric middle of the limits gives 0.5, halfway along the points.
    const auto position = std::log (hz / kMinFrequencyHz) / std::log (kMaxFrequencyHz / kMinFrequencyHz);
    const auto index = std::clamp (static_cast<int> (std::lround (position * (tracks::kSummaryBins - 1))), 0, tracks::kSummaryBins - 1);
    const auto point = static_cast<size_t> (index);
    std::optional<MaskingSpot> strongest;
    for (const auto& track : shown)
        if (track.live && track.numBins == tracks::kSummaryBins && track.masking[point] >= kShownMaskingBelow
            && (! strongest.has_value() || track.masking[point] > strongest->strength))
            strongest = MaskingSpot { &track, thisLevels[point], track.db[point], track.masking[point] };
    return strongest;
}

juce::String OtherTracks::describe (const MaskingSpot& spot)
{
    const auto name = spot.track != nullptr ? spot.track->name : juce::String ("Another track");
    return name + " masks this track: " + levelText (spot.otherDb) + " vs " + levelText (spot.thisDb);
}
} // namespace velqor
