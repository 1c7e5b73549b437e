#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The shared-memory catalogue's layout: a header and a fixed table of slots, one per publishing
// instance of the current user, in any process. Every field is an atomic word, so that a reader
// racing a writer reads stale or mixed words, never undefined behaviour; the per-slot sequence
// and checksum tell it when to throw what it read away.
namespace velqor::catalogue
{
inline constexpr std::uint32_t kMagic = 0x56515443u; // "VQTC"
inline constexpr std::uint32_t kVersion = 3;
inline constexpr int kSlotCount = 32;
inline constexpr int kMaxBins = 512;
inline constexpr int kMaxNameBytes = 124;
// Published levels are clamped to this range: anything outside is not a level the graph can use.
inline constexpr float kLowestDb = -140.0f, kHighestDb = 60.0f;

// The payload's words, written between the two sequence steps, with the checksum last.
enum PayloadWord : int
{
    kOwnerLow,  // the claim the payload was written under: a payload left by a slot's earlier
    kOwnerHigh, // owner is told apart from the current one's
    kFlags,
    kColour,    // ARGB, when kHasColour is set
    kNameLength,
    kBinCount,
    kNameWords,
    kBinWords = kNameWords + kMaxNameBytes / 4,
    kChecksum = kBinWords + kMaxBins,
    kPayloadWords
};
inline constexpr std::uint32_t kHasColour = 1u;

static_assert (kMaxNameBytes % 4 == 0);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free
               && std::atomic<std::int64_t>::is_always_lock_free,
               "the segment is shared between processes through its words alone");

struct alignas (64) Slot
{
    // 0 when free; otherwise the owner's token. Taken by compare-exchange, from 0 or from an owner
    // whose heartbeat expired.
    std::atomic<std::uint64_t> claim;
    // CLOCK_MONOTONIC nanoseconds of the owner's latest publish.
    std::atomic<std::int64_t> heartbeatNs;
    // CLOCK_MONOTONIC nanoseconds of the latest time a window showing this slot's track asked for
    // its spectrum: the owner analyses and publishes its spectrum while it is recent, and only
    // its name and colour otherwise.
    std::atomic<std::int64_t> wantedNs;
    // Odd while the owner writes the payload, even when it is whole.
    std::atomic<std::uint32_t> sequence;
    std::atomic<std::uint32_t> payload[kPayloadWords];
};

struct Header
{
    std::atomic<std::uint32_t> magic; // stored last by the creator, once the rest is set
    std::atomic<std::uint32_t> version;
    std::atomic<std::uint32_t> slotCount;
    std::atomic<std::uint32_t> slotBytes;
};

struct Segment
{
    Header header;
    Slot slots[kSlotCount];
};

inline constexpr std::size_t kSegmentBytes = sizeof (Segment);

// Over the payload's words before the name and the first binCount bins (both clamped): cheap
// enough for every publish and read, and enough to catch a payload torn between two writers or
// left as garbage.
inline std::uint32_t checksum (const std::uint32_t* words) noexcept
{
    const auto nameLength = words[kNameLength] > kMaxNameBytes ? kMaxNameBytes : words[kNameLength];
    const auto binCount = words[kBinCount] > kMaxBins ? kMaxBins : words[kBinCount];
    std::uint32_t hash = 0x811c9dc5u;
    const auto mix = [&hash] (std::uint32_t word) {
        hash = (hash ^ word) * 0x01000193u;
        hash ^= hash >> 15;
    };
    for (int i = 0; i < kNameWords; ++i)
        mix (words[i]);
    for (std::uint32_t i = 0; i < (nameLength + 3) / 4; ++i)
        mix (words[kNameWords + i]);
    for (std::uint32_t i = 0; i < binCount; ++i)
        mix (words[kBinWords + i]);
    return hash;
}

// The length of the longest prefix of text, at most maxBytes, that does not cut a UTF-8 sequence.
inline std::size_t utf8PrefixLength (const char* text, std::size_t length, std::size_t maxBytes) noexcept
{
    if (length <= maxBytes)
        return length;
    auto end = maxBytes;
    while (end > 0 && (static_cast<unsigned char> (text[end]) & 0xc0u) == 0x80u)
        --end;
    return end;
}

// Whether bytes are well-formed UTF-8 without NULs or other control characters.
inline bool isPrintableUtf8 (const unsigned char* bytes, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        std::size_t extra = 0;
        std::uint32_t codePoint = lead;
        if (lead < 0x80u)
        {
            if (lead < 0x20u || lead == 0x7fu)
                return false;
        }
        else if ((lead & 0xe0u) == 0xc0u) { extra = 1; codePoint = lead & 0x1fu; }
        else if ((lead & 0xf0u) == 0xe0u) { extra = 2; codePoint = lead & 0x0fu; }
        else if ((lead & 0xf8u) == 0xf0u) { extra = 3; codePoint = lead & 0x07u; }
        else
            return false;
        if (i + extra >= length)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0u) != 0x80u)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }
        constexpr std::uint32_t shortest[] = { 0, 0x80u, 0x800u, 0x10000u };
        if (codePoint < shortest[extra] || codePoint > 0x10ffffu || (codePoint >= 0xd800u && codePoint <= 0xdfffu))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace velqor::catalogue
