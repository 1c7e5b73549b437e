// The catalogue of the user's instances in shared memory: instances in one process and in
// others see each other, slots free at once or expire, and nothing the segment holds can crash,
// hang or fool a reader.

#include "processor/TrackCatalogue.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace velqor
{
namespace
{
using namespace std::chrono_literals;
using catalogue::Segment;
using catalogue::Slot;

constexpr std::int64_t kShortExpiryNs = 500'000'000;

// A segment name of the test's own, removed afterwards, so that no test touches a real user's
// catalogue or another test's.
class TrackCatalogueTest : public ::testing::Test
{
protected:
    TrackCatalogueTest()
    {
        static int counter = 0;
        name = "/velqor-test-" + std::to_string (getpid()) + "-" + std::to_string (counter++);
        shm_unlink (name.c_str());
    }
    ~TrackCatalogueTest() override { shm_unlink (name.c_str()); }

    std::unique_ptr<TrackCatalogue> open (std::int64_t expiry = TrackCatalogue::kDefaultExpiryNs) const
    {
        return std::make_unique<TrackCatalogue> (name, expiry);
    }

    // The segment as the test's own mapping, to write into it what no instance would.
    struct RawMapping
    {
        explicit RawMapping (const std::string& segmentName)
        {
            const auto fd = shm_open (segmentName.c_str(), O_RDWR, 0);
            if (fd < 0)
                return;
            void* address = mmap (nullptr, catalogue::kSegmentBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close (fd);
            if (address != MAP_FAILED)
                segment = static_cast<Segment*> (address);
        }
        ~RawMapping()
        {
            if (segment != nullptr)
                munmap (segment, catalogue::kSegmentBytes);
        }
        Segment* segment = nullptr;
    };

    // Creates the segment by hand: size bytes, mode, filled with random bytes.
    void createRaw (std::size_t size, mode_t mode, unsigned seed) const
    {
        const auto fd = shm_open (name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (fchmod (fd, mode), 0);
        std::vector<unsigned char> bytes (size);
        std::mt19937 random (seed);
        for (auto& byte : bytes)
            byte = static_cast<unsigned char> (random());
        ASSERT_EQ (ftruncate (fd, static_cast<off_t> (size)), 0);
        ASSERT_EQ (write (fd, bytes.data(), size), static_cast<ssize_t> (size));
        close (fd);
    }

    std::vector<PublishedTrack> listOf (const TrackCatalogue& catalogue) const
    {
        std::vector<PublishedTrack> tracks (catalogue::kSlotCount);
        tracks.resize (static_cast<size_t> (catalogue.list (tracks.data(), catalogue::kSlotCount)));
        return tracks;
    }

    std::string name;
};

std::int64_t nowNs()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t> (now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool publish (TrackCatalogue& catalogue, const std::string& trackName, float level, int numBins = 256,
              bool hasColour = false, std::uint32_t colour = 0)
{
    const std::vector<float> bins (static_cast<size_t> (numBins), level);
    return catalogue.publish (trackName.data(), trackName.size(), hasColour, colour, bins.data(), numBins);
}

void setBin (std::uint32_t* words, int bin, float level)
{
    std::memcpy (words + catalogue::kBinWords + bin, &level, sizeof (float));
}

int mappingsOf (const std::string& segmentName)
{
    std::ifstream maps ("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline (maps, line);)
        count += line.find ("/dev/shm" + segmentName) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST_F (TrackCatalogueTest, InstancesInOneProcessSeeEachOtherThroughOneMapping)
{
    auto kick = open(), bass = open();
    ASSERT_TRUE (kick->isAvailable() && bass->isAvailable());
    EXPECT_EQ (mappingsOf (name), 1);
    EXPECT_NE (kick->getId(), bass->getId());
    EXPECT_TRUE (listOf (*kick).empty());

    ASSERT_TRUE (publish (*kick, "Kick", -12.0f, 256, true, 0xffcc2200u));
    ASSERT_TRUE (publish (*bass, "Bass", -20.0f, 128));
    EXPECT_NE (kick->getSlot(), bass->getSlot());

    const auto seenByKick = listOf (*kick);
    ASSERT_EQ (seenByKick.size(), 1u);
    EXPECT_STREQ (seenByKick[0].name, "Bass");
    EXPECT_EQ (seenByKick[0].id, bass->getId());
    EXPECT_FALSE (seenByKick[0].hasColour);
    ASSERT_EQ (seenByKick[0].numBins, 128);
    EXPECT_EQ (seenByKick[0].binsDb[0], -20.0f);
    EXPECT_EQ (seenByKick[0].binsDb[127], -20.0f);

    const auto seenByBass = listOf (*bass);
    ASSERT_EQ (seenByBass.size(), 1u);
    EXPECT_STREQ (seenByBass[0].name, "Kick");
    EXPECT_TRUE (seenByBass[0].hasColour);
    EXPECT_EQ (seenByBass[0].colourArgb, 0xffcc2200u);
    EXPECT_EQ (seenByBass[0].numBins, 256);

    // A new publish replaces what the others see.
    ASSERT_TRUE (publish (*bass, "Bass DI", -3.0f, 128));
    EXPECT_STREQ (listOf (*kick).at (0).name, "Bass DI");
    EXPECT_EQ (listOf (*kick).at (0).binsDb[64], -3.0f);
}

TEST_F (TrackCatalogueTest, AGoneInstanceFreesItsSlotAtOnceAStoppedOneExpires)
{
    auto watcher = open (kShortExpiryNs);
    {
        auto closing = open (kShortExpiryNs);
        ASSERT_TRUE (publish (*closing, "Closing", -10.0f));
        EXPECT_EQ (listOf (*watcher).size(), 1u);
    }
    EXPECT_TRUE (listOf (*watcher).empty());

    auto withdrawing = open (kShortExpiryNs);
    ASSERT_TRUE (publish (*withdrawing, "Withdrawing", -10.0f));
    withdrawing->withdraw();
    EXPECT_TRUE (listOf (*watcher).empty());
    EXPECT_EQ (withdrawing->getSlot(), -1);

    auto stopped = open (kShortExpiryNs);
    ASSERT_TRUE (publish (*stopped, "Stopped", -10.0f));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (listOf (*watcher).size(), 1u);
    EXPECT_TRUE (eventually ([&] { return listOf (*watcher).empty(); }, 2s));
    EXPECT_GE (std::chrono::steady_clock::now() - start, 450ms);
}

// A window's wish for one track's spectrum reaches that track's instance alone and lapses after the
// expiry; a wish for an id the slot no longer holds is dropped, a new owner of the slot does not
// inherit its predecessor's, and a stamp the segment holds from the future or never set is none.
TEST_F (TrackCatalogueTest, AWishForASpectrumReachesOnlyThatTrackAndLapses)
{
    auto chosen = open (kShortExpiryNs), other = open (kShortExpiryNs), window = open (kShortExpiryNs);
    ASSERT_TRUE (publish (*chosen, "Chosen", -10.0f, 0));
    ASSERT_TRUE (publish (*other, "Other", -10.0f, 0));
    EXPECT_FALSE (chosen->isWanted());

    window->want (chosen->getSlot(), chosen->getId());
    EXPECT_TRUE (chosen->isWanted());
    EXPECT_FALSE (other->isWanted());
    window->want (other->getSlot(), chosen->getId());
    EXPECT_FALSE (other->isWanted()) << "the slot is not the chosen track's";
    for (const auto slot : { -1, catalogue::kSlotCount, 1 << 30 })
        window->want (slot, chosen->getId());
    EXPECT_TRUE (eventually ([&] { return ! chosen->isWanted(); }, 2s));

    // Gone and its slot taken again: the wish made for the one before does not carry over.
    const auto slot = chosen->getSlot();
    window->want (slot, chosen->getId());
    chosen.reset();
    auto next = open (kShortExpiryNs);
    ASSERT_TRUE (publish (*next, "Next", -10.0f, 0));
    ASSERT_EQ (next->getSlot(), slot);
    EXPECT_FALSE (next->isWanted());

    RawMapping raw (name);
    ASSERT_NE (raw.segment, nullptr);
    for (const auto stamp : { std::numeric_limits<std::int64_t>::max(), std::int64_t { -1 }, std::int64_t { 0 } })
    {
        raw.segment->slots[slot].wantedNs.store (stamp);
        EXPECT_FALSE (next->isWanted()) << stamp;
    }
}

// Every instance is listed, by its name or by "Velqor N" with N its slot's number, whether or
// not its spectrum is published.
TEST_F (TrackCatalogueTest, InstancesWithoutAHostNameAreNumberedBySlot)
{
    auto first = open(), unnamed = open(), reader = open();
    ASSERT_TRUE (publish (*first, "Keys", -10.0f, 0));
    ASSERT_TRUE (publish (*unnamed, "", -10.0f, 0));
    const auto seen = listOf (*reader);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0].displayName(), "Keys");
    EXPECT_EQ (seen[0].numBins, 0) << "listed by name alone";
    EXPECT_EQ (seen[1].displayName(), "Velqor " + std::to_string (unnamed->getSlot() + 1));
    EXPECT_NE (seen[1].displayName(), "Velqor " + std::to_string (first->getSlot() + 1));
}

// With every slot held, one more instance finds none; once the holders stop publishing, their
// slots expire and are taken over, and a holder that lost its slot finds another when it comes back.
TEST_F (TrackCatalogueTest, ExpiredSlotsAreTakenOver)
{
    std::vector<std::unique_ptr<TrackCatalogue>> holders;
    for (int i = 0; i < catalogue::kSlotCount; ++i)
    {
        holders.push_back (open (kShortExpiryNs));
        ASSERT_TRUE (publish (*holders.back(), "Holder " + std::to_string (i), -30.0f));
    }
    auto late = open (kShortExpiryNs);
    EXPECT_FALSE (publish (*late, "Late", -10.0f));
    EXPECT_EQ (late->getSlot(), -1);

    std::this_thread::sleep_for (600ms);
    ASSERT_TRUE (publish (*late, "Late", -10.0f));
    const auto taken = late->getSlot();
    const auto loser = std::find_if (holders.begin(), holders.end(), [&] (auto& holder) { return holder->getSlot() == taken; });
    ASSERT_NE (loser, holders.end()); // it does not know yet

    // Back again, the loser notices and takes another expired slot rather than writing over Late's.
    ASSERT_TRUE (publish (**loser, "Holder back", -30.0f));
    EXPECT_NE ((*loser)->getSlot(), taken);
    const auto seen = listOf (*open (kShortExpiryNs));
    std::vector<std::string> names;
    for (const auto& track : seen)
        names.emplace_back (track.name);
    EXPECT_EQ (names.size(), 2u);
    EXPECT_NE (std::find (names.begin(), names.end(), "Late"), names.end());
    EXPECT_NE (std::find (names.begin(), names.end(), "Holder back"), names.end());
}

// Names are cut at a character boundary, never inside one; a name the host did not give reads empty.
TEST_F (TrackCatalogueTest, NamesAreCutAtACharacterBoundary)
{
    auto writer = open(), reader = open();
    struct Case { std::string name; std::string expected; };
    const std::string latin (200, 'x');
    std::string eAcute;
    for (int i = 0; i < 70; ++i)
        eAcute += "\xc3\xa9"; // 140 bytes of two-byte characters
    const Case cases[] = {
        { "", "" },
        { "Vocal \xe2\x80\x93 lead", "Vocal \xe2\x80\x93 lead" },
        { latin, latin.substr (0, catalogue::kMaxNameBytes) },
        { "x" + eAcute, "x" + eAcute.substr (0, catalogue::kMaxNameBytes - 2) }, // 123 bytes, not 124
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (publish (*writer, c.name, -10.0f));
        const auto seen = listOf (*reader);
        ASSERT_EQ (seen.size(), 1u);
        EXPECT_EQ (std::string (seen[0].name), c.expected);
        EXPECT_EQ (seen[0].nameLength, static_cast<int> (c.expected.size()));
    }
}

// Another process publishes; this one sees it, then sees it go: at once when the other closes
// its catalogue, within the expiry when it is killed.
TEST_F (TrackCatalogueTest, InstancesInOtherProcessesSeeEachOther)
{
    auto watcher = open (kShortExpiryNs);
    ASSERT_TRUE (watcher->isAvailable());

    for (const bool killed : { false, true })
    {
        SCOPED_TRACE (killed ? "killed" : "closed");
        int toChild[2];
        ASSERT_EQ (pipe (toChild), 0);
        const auto child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            close (toChild[1]);
            fcntl (toChild[0], F_SETFL, O_NONBLOCK);
            {
                TrackCatalogue own (name, kShortExpiryNs);
                for (char stop = 0; read (toChild[0], &stop, 1) != 1;)
                {
                    publish (own, "Child " + std::to_string (getpid()), -15.0f);
                    std::this_thread::sleep_for (20ms);
                }
            }
            _exit (0);
        }
        close (toChild[0]);

        const auto childName = "Child " + std::to_string (child);
        EXPECT_TRUE (eventually ([&] {
            const auto seen = listOf (*watcher);
            return seen.size() == 1 && childName == seen[0].name && seen[0].binsDb[100] == -15.0f;
        }, 5s));

        if (killed)
        {
            kill (child, SIGKILL);
            waitpid (child, nullptr, 0);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE (listOf (*watcher).empty());
            EXPECT_TRUE (eventually ([&] { return listOf (*watcher).empty(); }, 2s));
            // The expiry, and some room for a busy machine.
            EXPECT_LE (std::chrono::steady_clock::now() - start, 900ms);
        }
        else
        {
            ASSERT_EQ (write (toChild[1], "x", 1), 1);
            int status = 0;
            waitpid (child, &status, 0);
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            EXPECT_TRUE (listOf (*watcher).empty());
        }
        close (toChild[1]);
    }
}

// A segment that is not one this layout made, or not the user's alone, is left alone: there is no
// catalogue, and publishing and listing do nothing.
TEST_F (TrackCatalogueTest, AForeignOrWideOpenSegmentIsRefused)
{
    struct Case { const char* what; std::size_t size; mode_t mode; };
    const Case cases[] = {
        { "random bytes in the header", catalogue::kSegmentBytes, 0600 },
        { "the wrong size", 4096, 0600 },
        { "never sized", 0, 0600 },
        { "readable by the group", catalogue::kSegmentBytes, 0640 },
        { "writable by everyone", catalogue::kSegmentBytes, 0606 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        shm_unlink (name.c_str());
        createRaw (c.size, c.mode, 7);
        TrackCatalogue refused (name);
        EXPECT_FALSE (refused.isAvailable());
        EXPECT_FALSE (publish (refused, "Nobody", -10.0f));
        EXPECT_TRUE (listOf (refused).empty());
    }

    // A link planted under the name is not followed.
    shm_unlink (name.c_str());
    const auto target = "/dev/shm" + name + "-target";
    createRaw (0, 0600, 1);
    ASSERT_EQ (rename (("/dev/shm" + name).c_str(), target.c_str()), 0);
    ASSERT_EQ (symlink (target.c_str(), ("/dev/shm" + name).c_str()), 0);
    {
        TrackCatalogue refused (name);
        EXPECT_FALSE (refused.isAvailable());
    }
    struct stat info {};
    ASSERT_EQ (stat (target.c_str(), &info), 0);
    EXPECT_EQ (info.st_size, 0);
    unlink (target.c_str());
}

// Random bytes in every slot: nothing is listed, and instances still find slots and see each other.
TEST_F (TrackCatalogueTest, RandomSlotsAreSkippedAndTakenOver)
{
    auto first = open();
    ASSERT_TRUE (first->isAvailable());
    RawMapping raw (name);
    ASSERT_NE (raw.segment, nullptr);
    std::mt19937_64 random (42);
    for (auto& slot : raw.segment->slots)
    {
        slot.claim.store (random() | 1u);
        slot.heartbeatNs.store (static_cast<std::int64_t> (random()));
        slot.sequence.store (static_cast<std::uint32_t> (random()));
        for (auto& word : slot.payload)
            word.store (static_cast<std::uint32_t> (random()));
    }
    // A few with heartbeats that look alive, so that only their contents can keep them out.
    for (int i = 0; i < 8; ++i)
        raw.segment->slots[i].heartbeatNs.store (nowNs());

    EXPECT_TRUE (listOf (*first).empty());
    auto second = open();
    ASSERT_TRUE (publish (*first, "First", -10.0f));
    ASSERT_TRUE (publish (*second, "Second", -20.0f));
    EXPECT_GE (first->getSlot(), 8);
    EXPECT_GE (second->getSlot(), 8);
    ASSERT_EQ (listOf (*first).size(), 1u);
    EXPECT_STREQ (listOf (*first)[0].name, "Second");
    EXPECT_STREQ (listOf (*second)[0].name, "First");
}

// Slots written as a whole, with a fresh heartbeat and a matching checksum, but holding what no
// instance writes.
TEST_F (TrackCatalogueTest, HostileSlotContentsAreRejectedOrRepaired)
{
    using namespace catalogue;
    auto reader = open();
    RawMapping raw (name);
    ASSERT_NE (raw.segment, nullptr);
    auto& slot = raw.segment->slots[3];
    constexpr std::uint64_t owner = 0x1234567890abcdefull;

    struct Case
    {
        const char* what;
        void (*edit) (std::uint32_t* words, std::uint32_t& sequence, std::int64_t& heartbeat);
        bool listed;
        const char* name;
        float bin3 = -30.0f;
        int bins = catalogue::kMaxBins;
    };
    const Case cases[] = {
        { "as an instance writes it", [] (std::uint32_t*, std::uint32_t&, std::int64_t&) {}, true, "Hostile" },
        { "non-finite and huge levels", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) {
              setBin (w, 0, std::numeric_limits<float>::quiet_NaN());
              setBin (w, 1, std::numeric_limits<float>::infinity());
              setBin (w, 2, -std::numeric_limits<float>::infinity());
              setBin (w, 3, 1.0e30f);
              setBin (w, 4, -1.0e30f);
          }, true, "Hostile", kHighestDb },
        { "a name that is not UTF-8", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kNameWords] = 0xffc3c328u; }, true, "" },
        { "a name with a control character", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kNameWords] = 0x0a0a0a0au; }, true, "" },
        { "an impossible bin count", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kBinCount] = 0xffffffffu; }, false, nullptr },
        { "one bin more than the most", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kBinCount] = kMaxBins + 1; }, false, nullptr },
        { "no bins: the name alone", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kBinCount] = 0; }, true, "Hostile", 0.0f, 0 },
        { "a single bin", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kBinCount] = 1; }, false, nullptr },
        { "an impossible name length", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kNameLength] = 100000; }, false, nullptr },
        { "another owner's payload", [] (std::uint32_t* w, std::uint32_t&, std::int64_t&) { w[kOwnerLow] ^= 1u; }, false, nullptr },
        { "written forever", [] (std::uint32_t*, std::uint32_t& sequence, std::int64_t&) { sequence |= 1u; }, false, nullptr },
        { "a heartbeat from the future", [] (std::uint32_t*, std::uint32_t&, std::int64_t& heartbeat) { heartbeat += 60'000'000'000; }, false, nullptr },
        { "a heartbeat long gone", [] (std::uint32_t*, std::uint32_t&, std::int64_t& heartbeat) { heartbeat -= 60'000'000'000; }, false, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::uint32_t words[kPayloadWords] = {};
        words[kOwnerLow] = static_cast<std::uint32_t> (owner);
        words[kOwnerHigh] = static_cast<std::uint32_t> (owner >> 32);
        words[kNameLength] = 7;
        std::memcpy (words + kNameWords, "Hostile", 7);
        words[kBinCount] = kMaxBins;
        for (int bin = 0; bin < kMaxBins; ++bin)
            setBin (words, bin, -30.0f);
        std::uint32_t sequence = 10;
        auto heartbeat = nowNs();
        c.edit (words, sequence, heartbeat);
        words[kChecksum] = checksum (words);
        slot.claim.store (owner);
        slot.sequence.store (sequence);
        for (int i = 0; i < kPayloadWords; ++i)
            slot.payload[i].store (words[i]);
        slot.heartbeatNs.store (heartbeat);

        PublishedTrack track;
        ASSERT_EQ (reader->read (3, track), c.listed);
        if (! c.listed)
            continue;
        EXPECT_STREQ (track.name, c.name);
        ASSERT_EQ (track.numBins, c.bins);
        if (c.bins == 0)
            continue;
        for (int bin = 0; bin < kMaxBins; ++bin)
        {
            EXPECT_TRUE (track.binsDb[bin] >= kLowestDb && track.binsDb[bin] <= kHighestDb) << bin;
        }
        EXPECT_EQ (track.binsDb[3], c.bin3);
        EXPECT_EQ (track.binsDb[100], -30.0f);
    }

    // A payload changed after its checksum was taken is not listed.
    slot.payload[kBinWords + 5].store (0);
    PublishedTrack track;
    EXPECT_FALSE (reader->read (3, track));
    for (const auto index : { -1, kSlotCount, 1 << 30 })
        EXPECT_FALSE (reader->read (index, track));
}

// A writer hammering its slot while a reader reads: every spectrum read is whole, all its levels
// from one publish, and the name from the same one.
TEST_F (TrackCatalogueTest, AReaderNeverSeesATornSpectrum)
{
    auto writer = open(), reader = open();
    std::atomic<bool> stop { false };
    std::thread writing ([&] {
        std::vector<float> bins (catalogue::kMaxBins);
        for (std::uint32_t count = 0; ! stop.load(); ++count)
        {
            const auto level = static_cast<float> (count % 200) - 140.0f;
            std::fill (bins.begin(), bins.end(), level);
            // Bin counts and name lengths change too, so that a mixed read would show in the sizes.
            const auto trackName = std::to_string (count) + std::string (count % 50, '.');
            writer->publish (trackName.data(), trackName.size(), false, 0, bins.data(), 2 + static_cast<int> (count % 500));
        }
    });

    // Whether a read is whole: its sizes and levels all follow from the count in its name.
    const auto isWhole = [] (const PublishedTrack& track) {
        if (track.name[0] < '0' || track.name[0] > '9')
            return false;
        const auto count = static_cast<std::uint32_t> (std::stoul (track.name));
        if (track.numBins != 2 + static_cast<int> (count % 500)
            || track.nameLength != static_cast<int> (std::to_string (count).size() + count % 50))
            return false;
        for (int bin = 0; bin < track.numBins; ++bin)
            if (track.binsDb[bin] != static_cast<float> (count % 200) - 140.0f)
                return false;
        return true;
    };

    PublishedTrack track;
    int wholeReads = 0, tornReads = 0;
    const auto end = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < end)
        if (reader->read (std::max (0, writer->getSlot()), track))
            ++(isWhole (track) ? wholeReads : tornReads);
    stop = true;
    writing.join();
    EXPECT_EQ (tornReads, 0);
    EXPECT_GT (wholeReads, 0);
}
} // namespace velqor
