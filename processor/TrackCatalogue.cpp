#include "processor/TrackCatalogue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#if ! defined(_WIN32)
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/mman.h>
 #include <sys/stat.h>
 #include <time.h>
 #include <unistd.h>
#endif

namespace velqor
{
using namespace catalogue;

namespace
{
// How often a reader retries a slot that is being written before it gives the slot up for this
// round; a write takes microseconds, so missing one is rare and costs one stale frame.
constexpr int kReadAttempts = 4;

std::int64_t monotonicNs() noexcept
{
#if defined(_WIN32)
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    // CLOCK_MONOTONIC is one clock for every process of the machine, which the heartbeats need.
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t> (now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#endif
}

// Expired, never written, or from the future (garbage): the slot's owner is not alive.
bool isExpired (std::int64_t heartbeat, std::int64_t now, std::int64_t expiry) noexcept
{
    return heartbeat <= 0 || heartbeat > now + expiry || now - heartbeat > expiry;
}

std::uint64_t splitMix (std::uint64_t x) noexcept
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Unique among live publishers on the machine: a per-process random seed, the process id (a
// forked child keeps the seed) and a counter.
std::uint64_t newToken()
{
    static const std::uint64_t seed = (static_cast<std::uint64_t> (std::random_device {}()) << 32) ^ std::random_device {}();
    static std::atomic<std::uint64_t> counter { 0 };
#if defined(_WIN32)
    const std::uint64_t process = 0;
#else
    const auto process = static_cast<std::uint64_t> (getpid());
#endif
    for (;;)
        if (const auto token = splitMix (seed ^ (process << 40) ^ counter.fetch_add (1)); token != 0)
            return token;
}

float sanitisedLevel (float db) noexcept
{
    return std::isfinite (db) ? std::clamp (db, kLowestDb, kHighestDb) : kLowestDb;
}
} // namespace

// The process's one mapping of a segment, shared by every instance that names it.
class TrackCatalogue::Mapping
{
public:
    static std::shared_ptr<Mapping> get (const std::string& name)
    {
        static std::mutex mutex;
        static std::map<std::string, std::weak_ptr<Mapping>> open;
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto existing = open[name].lock())
            return existing;
        for (auto entry = open.begin(); entry != open.end();)
            entry = entry->second.expired() && entry->first != name ? open.erase (entry) : std::next (entry);
        auto mapping = std::make_shared<Mapping> (name);
        open[name] = mapping;
        return mapping;
    }

    explicit Mapping (const std::string& name) { segment = map (name); }
    ~Mapping()
    {
#if ! defined(_WIN32)
        if (segment != nullptr)
            munmap (segment, kSegmentBytes);
#endif
    }

    Mapping (const Mapping&) = delete;
    Mapping& operator= (const Mapping&) = delete;

    Segment* segment = nullptr;

private:
#if defined(_WIN32)
    static Segment* map (const std::string&) { return nullptr; }
#else
    static Segment* map (const std::string& name)
    {
        // Never follow a link planted under the name, never inherit the descriptor; create it
        // private to the user, and take an existing one only when it is the user's own, private
        // and of this layout's size.
        constexpr int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
        auto fd = shm_open (name.c_str(), flags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        const auto created = fd >= 0;
        if (! created && errno == EEXIST)
            fd = shm_open (name.c_str(), flags, 0);
        if (fd < 0)
            return nullptr;

        const auto ready = [&] {
            if (created)
                return fchmod (fd, S_IRUSR | S_IWUSR) == 0 && ftruncate (fd, static_cast<off_t> (kSegmentBytes)) == 0;
            // The creator may not have sized it yet: wait a little, then give up.
            for (int attempt = 0; attempt < 50; ++attempt)
            {
                struct stat info {};
                if (fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != geteuid()
                    || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
                    return false;
                if (static_cast<std::size_t> (info.st_size) == kSegmentBytes)
                    return true;
                if (info.st_size != 0)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            return false;
        }();

        void* address = ready ? mmap (nullptr, kSegmentBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        close (fd);
        if (address == MAP_FAILED)
        {
            // A segment this instance created but could not set up would shut every later one out.
            if (created)
                shm_unlink (name.c_str());
            return nullptr;
        }

        auto* mapped = static_cast<Segment*> (address);
        auto& header = mapped->header;
        if (created)
        {
            header.version.store (kVersion, std::memory_order_relaxed);
            header.slotCount.store (kSlotCount, std::memory_order_relaxed);
            header.slotBytes.store (sizeof (Slot), std::memory_order_relaxed);
            header.magic.store (kMagic, std::memory_order_release);
            return mapped;
        }

        for (int attempt = 0; attempt < 50 && header.magic.load (std::memory_order_acquire) == 0; ++attempt)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        if (header.magic.load (std::memory_order_acquire) == kMagic && header.version.load (std::memory_order_relaxed) == kVersion
            && header.slotCount.load (std::memory_order_relaxed) == kSlotCount
            && header.slotBytes.load (std::memory_order_relaxed) == sizeof (Slot))
            return mapped;

        munmap (address, kSegmentBytes);
        return nullptr;
    }
#endif
};

TrackCatalogue::TrackCatalogue (const std::string& segmentName, std::int64_t expiry)
    : mapping (Mapping::get (segmentName.empty() ? defaultSegmentName() : segmentName)),
      segment (mapping->segment),
      expiryNs (expiry),
      token (newToken())
{
}

TrackCatalogue::~TrackCatalogue()
{
    withdraw();
}

std::string TrackCatalogue::defaultSegmentName()
{
#if defined(_WIN32)
    return "/velqor-tracks-" + std::to_string (kVersion);
#else
    // The layout's version in the name: instances of another version keep to their own catalogue.
    return "/velqor-tracks-" + std::to_string (kVersion) + "-" + std::to_string (geteuid());
#endif
}

bool TrackCatalogue::isAvailable() const noexcept
{
    return segment != nullptr;
}

bool TrackCatalogue::takeSlot (std::int64_t now) noexcept
{
    // Free slots first, so that an instance frozen for a moment finds its slot still there.
    for (const auto takeExpired : { false, true })
    {
        for (int index = 0; index < kSlotCount; ++index)
        {
            auto& slot = segment->slots[index];
            auto claim = slot.claim.load (std::memory_order_acquire);
            if (claim != 0 && ! (takeExpired && isExpired (slot.heartbeatNs.load (std::memory_order_acquire), now, expiryNs)))
                continue;
            if (slot.claim.compare_exchange_strong (claim, token, std::memory_order_acq_rel))
            {
                slot.heartbeatNs.store (now, std::memory_order_release);
                // The wish of a reader of the slot's earlier owner is not this instance's.
                slot.wantedNs.store (0, std::memory_order_release);
                ownSlot.store (index, std::memory_order_relaxed);
                return true;
            }
        }
    }
    return false;
}

bool TrackCatalogue::publish (const char* nameUtf8, std::size_t nameBytes, bool hasColour, std::uint32_t colourArgb,
                              const float* binsDb, int numBins) noexcept
{
    if (segment == nullptr)
        return false;
    const auto now = monotonicNs();
    auto index = ownSlot.load (std::memory_order_relaxed);
    // Another instance takes a slot over when its heartbeat looked expired: find a new one.
    if (index < 0 || segment->slots[index].claim.load (std::memory_order_acquire) != token)
        if (! takeSlot (now))
        {
            ownSlot.store (-1, std::memory_order_relaxed);
            return false;
        }
    index = ownSlot.load (std::memory_order_relaxed);
    auto& slot = segment->slots[index];

    const auto nameLength = nameUtf8 != nullptr ? utf8PrefixLength (nameUtf8, nameBytes, kMaxNameBytes) : 0;
    const auto binCount = binsDb != nullptr ? std::clamp (numBins, 0, kMaxBins) : 0;
    auto* words = scratch;
    words[kOwnerLow] = static_cast<std::uint32_t> (token);
    words[kOwnerHigh] = static_cast<std::uint32_t> (token >> 32);
    words[kFlags] = hasColour ? kHasColour : 0u;
    words[kColour] = hasColour ? colourArgb : 0u;
    words[kNameLength] = static_cast<std::uint32_t> (nameLength);
    words[kBinCount] = static_cast<std::uint32_t> (binCount);
    std::fill (words + kNameWords, words + kBinWords, 0u);
    if (nameLength > 0)
        std::memcpy (words + kNameWords, nameUtf8, nameLength);
    for (int bin = 0; bin < binCount; ++bin)
    {
        const auto level = sanitisedLevel (binsDb[bin]);
        std::memcpy (words + kBinWords + bin, &level, sizeof (float));
    }
    words[kChecksum] = checksum (words);

    // A writer that died mid-write leaves the sequence odd; the next owner carries on from even.
    const auto before = (slot.sequence.load (std::memory_order_relaxed) + 1u) & ~1u;
    slot.sequence.store (before + 1u, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    const auto write = [&] (int word) { slot.payload[word].store (words[word], std::memory_order_relaxed); };
    for (int word = 0; word < kBinWords + binCount; ++word)
        write (word);
    write (kChecksum);
    slot.sequence.store (before + 2u, std::memory_order_release);
    slot.heartbeatNs.store (now, std::memory_order_release);
    return true;
}

void TrackCatalogue::withdraw() noexcept
{
    const auto index = ownSlot.exchange (-1, std::memory_order_relaxed);
    if (segment == nullptr || index < 0)
        return;
    auto expected = token;
    segment->slots[index].claim.compare_exchange_strong (expected, 0, std::memory_order_acq_rel);
}

void TrackCatalogue::want (int index, std::uint64_t id) noexcept
{
    if (segment == nullptr || index < 0 || index >= kSlotCount)
        return;
    auto& slot = segment->slots[index];
    // Only while the slot is still that track's: a new owner is not asked for a spectrum nobody chose.
    if (id != 0 && slot.claim.load (std::memory_order_acquire) == id)
        slot.wantedNs.store (monotonicNs(), std::memory_order_release);
}

bool TrackCatalogue::isWanted() const noexcept
{
    const auto index = ownSlot.load (std::memory_order_relaxed);
    if (segment == nullptr || index < 0)
        return false;
    auto& slot = segment->slots[index];
    return slot.claim.load (std::memory_order_acquire) == token
        && ! isExpired (slot.wantedNs.load (std::memory_order_acquire), monotonicNs(), expiryNs);
}

bool TrackCatalogue::read (int index, PublishedTrack& out) const noexcept
{
    if (segment == nullptr || index < 0 || index >= kSlotCount)
        return false;
    auto& slot = segment->slots[index];
    const auto now = monotonicNs();
    std::uint32_t words[kPayloadWords];

    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
        const auto claim = slot.claim.load (std::memory_order_acquire);
        if (claim == 0 || claim == token || isExpired (slot.heartbeatNs.load (std::memory_order_acquire), now, expiryNs))
            return false;
        const auto before = slot.sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }
        const auto load = [&] (int word) { words[word] = slot.payload[word].load (std::memory_order_relaxed); };
        for (int word = 0; word < kBinWords; ++word)
            load (word);
        const auto binCount = std::min<std::uint32_t> (words[kBinCount], kMaxBins);
        for (std::uint32_t bin = 0; bin < binCount; ++bin)
            load (kBinWords + static_cast<int> (bin));
        load (kChecksum);
        std::atomic_thread_fence (std::memory_order_acquire);
        if (slot.sequence.load (std::memory_order_relaxed) != before)
            continue;

        // Whole; now check it is this owner's and makes sense.
        const auto owner = (static_cast<std::uint64_t> (words[kOwnerHigh]) << 32) | words[kOwnerLow];
        if (owner != claim || words[kBinCount] > kMaxBins || words[kBinCount] == 1 || words[kNameLength] > kMaxNameBytes
            || words[kChecksum] != checksum (words))
            return false;

        out.id = claim;
        out.slot = index;
        out.hasColour = (words[kFlags] & kHasColour) != 0;
        out.colourArgb = out.hasColour ? words[kColour] : 0u;
        out.numBins = static_cast<int> (binCount);
        for (std::uint32_t bin = 0; bin < binCount; ++bin)
        {
            float level;
            std::memcpy (&level, words + kBinWords + bin, sizeof (float));
            out.binsDb[bin] = sanitisedLevel (level);
        }
        out.nameLength = static_cast<int> (words[kNameLength]);
        std::memcpy (out.name, words + kNameWords, static_cast<std::size_t> (out.nameLength));
        if (! isPrintableUtf8 (reinterpret_cast<const unsigned char*> (out.name), static_cast<std::size_t> (out.nameLength)))
            out.nameLength = 0;
        out.name[out.nameLength] = '\0';
        return true;
    }
    return false;
}

int TrackCatalogue::list (PublishedTrack* out, int capacity) const noexcept
{
    int count = 0;
    for (int index = 0; index < kSlotCount && count < capacity; ++index)
        if (read (index, out[count]))
            ++count;
    return count;
}
} // namespace velqor
