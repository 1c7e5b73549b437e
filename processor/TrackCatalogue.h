#pragma once

#include "processor/TrackCatalogueLayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace velqor
{
// What one other instance published, as read from the catalogue: checked, with its levels finite
// and in range and its name valid UTF-8 (empty when the host gave none or it was unreadable).
struct PublishedTrack
{
    std::uint64_t id = 0; // the publisher's token, the same for as long as it publishes
    int slot = -1;
    int nameLength = 0;
    char name[catalogue::kMaxNameBytes + 1] = {}; // NUL-terminated
    bool hasColour = false;
    std::uint32_t colourArgb = 0;
    // Levels on the summary's axis: numBins points from 20 Hz to 20 kHz; none while nobody asked
    // for this track's spectrum (it is listed with its name and colour all the same).
    int numBins = 0;
    float binsDb[catalogue::kMaxBins] = {};

    // The host's name, or "Velqor N" when it gave none: N is the slot's number, unique among the
    // live tracks and the same for as long as the instance lives (it keeps its slot while its
    // heartbeat goes on).
    std::string displayName() const { return nameLength > 0 ? std::string (name) : "Velqor " + std::to_string (slot + 1); }
};

// One instance's face on the catalogue of the current user's instances: a POSIX shared-memory
// segment that every instance in every process of the user maps, with one slot per publisher.
// An instance publishes its spectrum summary into its slot, with a heartbeat, and lists what the
// others published; a slot whose heartbeat is older than the expiry belongs to an instance that
// died or froze, and is skipped and taken over. Instances in one process share one mapping.
//
// Everything read from the segment is checked; nothing in it can crash or hang the instance.
// Neither publishing nor listing allocates or blocks. Publish from one thread at a time; list
// from any. On Windows there is no catalogue yet: publish does nothing and the list is empty.
class TrackCatalogue
{
public:
    static constexpr std::int64_t kDefaultExpiryNs = 2'000'000'000;

    // segmentName: a shared-memory name ("/name"); empty for the current user's own catalogue.
    explicit TrackCatalogue (const std::string& segmentName = {}, std::int64_t expiryNs = kDefaultExpiryNs);
    // Frees this instance's slot at once.
    ~TrackCatalogue();

    TrackCatalogue (const TrackCatalogue&) = delete;
    TrackCatalogue& operator= (const TrackCatalogue&) = delete;

    // Whether the segment is mapped. It is not when another user owns it, it is open to others,
    // its layout is not this one's, or the system has no shared memory.
    bool isAvailable() const noexcept;

    // Writes a summary (numBins levels in dB, clamped to kMaxBins; none for a heartbeat with only
    // the name and colour) and the track's name (UTF-8, cut at a character boundary to
    // kMaxNameBytes) into this instance's slot, taking a slot first when it has none or lost its
    // own. Returns false when no slot is free.
    bool publish (const char* nameUtf8, std::size_t nameBytes, bool hasColour, std::uint32_t colourArgb,
                  const float* binsDb, int numBins) noexcept;

    // Gives the slot back, for when the instance goes.
    void withdraw() noexcept;

    // A window showing the track with this id, read from this slot, calls this at least once per
    // expiry: the track's instance publishes its spectrum while some window in any process does.
    void want (int slot, std::uint64_t id) noexcept;
    // Whether a window asked for this instance's spectrum within the expiry.
    bool isWanted() const noexcept;

    // Fills out with the live tracks other instances published, up to capacity; returns how many.
    int list (PublishedTrack* out, int capacity) const noexcept;

    // Reads one slot; false when it is free, expired, being written through every retry, this
    // instance's own, or holds nothing valid.
    bool read (int slot, PublishedTrack& out) const noexcept;

    std::uint64_t getId() const noexcept { return token; }
    // This instance's slot, or -1.
    int getSlot() const noexcept { return ownSlot.load (std::memory_order_relaxed); }

    // The current user's catalogue's name.
    static std::string defaultSegmentName();

    class Mapping;

private:
    bool takeSlot (std::int64_t now) noexcept;

    std::shared_ptr<Mapping> mapping;
    catalogue::Segment* segment = nullptr;
    std::int64_t expiryNs;
    std::uint64_t token;
    std::atomic<int> ownSlot { -1 };
    std::uint32_t scratch[catalogue::kPayloadWords] = {}; // the payload being built, so publish needs no stack array
};
} // namespace velqor
