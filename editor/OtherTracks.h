#pragma once

#include "editor/TrackMasking.h"
#include "processor/EditorSettings.h"
#include "processor/TrackCatalogue.h"
#include "processor/TrackSummary.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velqor
{
// The other instances' tracks this window compares with its own: what the analyser menu lists,
// the chosen tracks' spectra read from the catalogue on the display rate's frames, and where they
// mask this track. While no track is chosen nothing is read. Message thread only.
class OtherTracks
{
public:
    // A bound on what one frame reads and draws.
    static constexpr int kMaxChosen = 8;
    // The masking view's fade: a marked region clears within half a second once the conflict ends.
    static constexpr float kMaskingFadePerSecond = 2.0f;
    // Weaker masking is neither shaded nor named under the pointer.
    static constexpr float kShownMaskingBelow = 0.05f;

    struct MenuEntry
    {
        std::uint64_t id = 0;
        juce::String name;
        bool chosen = false;
    };

    struct Track
    {
        std::uint64_t id = 0;
        int slot = -1;
        juce::String name;
        int numberedFrom = -2; // the slot whose number the name is, -1 for the host's name
        juce::Colour colour;   // transparent when the host gave none
        // Whether the latest frame read it with a spectrum: only then is it drawn.
        bool live = false;
        int numBins = 0;
        std::array<float, catalogue::kMaxBins> db {};
        // The shown masking strength per point of this track's summary (0 to 1), faded.
        std::array<float, tracks::kSummaryBins> masking {};
    };

    // The masking view drawn: per point of the summary, the strongest shown masking of any chosen
    // track, and the level up to which it is shaded, the lower of this track's and that track's.
    struct Shading
    {
        std::array<float, tracks::kSummaryBins> strength {}, topDb {};
    };

    // Where a chosen track masks this one most at a frequency.
    struct MaskingSpot
    {
        const Track* track = nullptr;
        float thisDb = 0.0f, otherDb = 0.0f, strength = 0.0f;
    };

    OtherTracks (TrackCatalogue&, OtherTracksChoice&);

    // The live tracks of the other instances, with whether each is chosen; read when the menu opens.
    std::vector<MenuEntry> menuEntries() const;
    // Chooses a track or drops it; a choice past kMaxChosen is ignored.
    void toggle (std::uint64_t id);
    bool isComparing() const noexcept { return ! choice.chosen.empty(); }
    bool showsMasking() const noexcept { return choice.showMasking; }
    void setShowsMasking (bool show) noexcept { choice.showMasking = show; }

    // A frame of the display rate: reads the chosen tracks, asks their instances for their
    // spectra, and updates the masking of this track, whose summary is thisDb (kSummaryBins
    // levels), `seconds` after the last frame. Returns whether anything drawn may have changed.
    bool refresh (const float* thisDb, float seconds);

    const std::vector<Track>& tracks() const noexcept { return shown; }
    const Shading& shading() const noexcept { return shaded; }
    // The highest level drawn, tilted as the analyser draws it (lines and shading): the graph
    // repaints from there down.
    float highestDrawnDb() const noexcept { return highestDb; }

    // The chosen track that masks this one most at hz, if its shown masking is worth naming.
    std::optional<MaskingSpot> maskingAt (double hz) const;
    // "Bass masks this track: −18 dB vs −21 dB": the other's level first, then this track's.
    static juce::String describe (const MaskingSpot&);

private:
    // Finds the chosen tracks again in the catalogue after the list of choices changed, or when
    // one is gone from its slot.
    void findSlots();
    void syncWithChoice();
    void gatherShading();

    TrackCatalogue& catalogue;
    OtherTracksChoice& choice;
    std::vector<Track> shown;
    std::array<float, tracks::kSummaryBins> thisLevels {}, strengths {};
    Shading shaded;
    float highestDb = tracks::kSilenceDb;
    PublishedTrack reading;
    float secondsSinceSearch = 0.0f;
};
} // namespace velqor
