// The window's view of other tracks: nothing read until a track is chosen, the chosen track's
// spectrum and the masking it causes, the masking's fade once the conflict ends, a track that goes,
// and a choice found again by a window opened later.

#include "editor/OtherTracks.h"
#include "editor/support/OtherTrackRig.h"

#include <gtest/gtest.h>

namespace velqor
{
namespace
{
constexpr float kFrame = 1.0f / 30.0f;
} // namespace

TEST (OtherTracks, AChosenTracksMaskingShowsFadesAndGoesWithTheTrack)
{
    OtherTrackRig rig;
    ASSERT_TRUE (rig.mine.isAvailable());
    ASSERT_TRUE (rig.publish (OtherTrackRig::band (100.0, 300.0, -20.0f)));
    const auto masked = OtherTrackRig::band (150.0, 250.0, -22.0f);
    const auto quiet = OtherTrackRig::band (150.0, 250.0, -100.0f);

    EXPECT_FALSE (rig.others.refresh (masked.data(), kFrame));
    EXPECT_TRUE (rig.others.tracks().empty());
    EXPECT_FALSE (rig.theirs->isWanted()) << "nothing chosen: nothing asked for";

    rig.others.toggle (rig.theirs->getId());
    EXPECT_TRUE (rig.others.refresh (masked.data(), kFrame));
    ASSERT_EQ (rig.others.tracks().size(), 1u);
    const auto& track = rig.others.tracks()[0];
    EXPECT_TRUE (track.live);
    EXPECT_EQ (track.name, "Bass");
    EXPECT_EQ (track.colour.getARGB(), OtherTrackRig::kGreen);
    EXPECT_TRUE (rig.theirs->isWanted()) << "the chosen track's instance is asked for its spectrum";

    // Masked where both are loud and close; not where this track is silent, nor outside the band.
    struct Spot { double hz; bool masked; };
    for (const auto& spot : { Spot { 200.0, true }, Spot { 120.0, false }, Spot { 2000.0, false } })
        EXPECT_EQ (rig.others.maskingAt (spot.hz).has_value(), spot.masked) << spot.hz;
    const auto strongest = rig.others.maskingAt (200.0);
    ASSERT_TRUE (strongest.has_value());
    EXPECT_EQ (strongest->otherDb, -20.0f);
    EXPECT_EQ (strongest->thisDb, -22.0f);
    EXPECT_EQ (OtherTracks::describe (*strongest), juce::String::fromUTF8 ("Bass masks this track: \xe2\x88\x92" "20 dB vs \xe2\x88\x92" "22 dB"));

    // The conflict ends: the shading fades at its rate rather than vanishing with one frame.
    rig.others.refresh (quiet.data(), 0.25f);
    const auto fading = rig.others.maskingAt (200.0);
    ASSERT_TRUE (fading.has_value()) << "gone after a quarter of a second";
    EXPECT_NEAR (fading->strength, strongest->strength - 0.25f * OtherTracks::kMaskingFadePerSecond, 0.01f);
    rig.others.refresh (quiet.data(), 0.5f);
    EXPECT_FALSE (rig.others.maskingAt (200.0).has_value());

    // Showing masking off: nothing named even where the tracks collide.
    rig.others.refresh (masked.data(), kFrame);
    rig.others.setShowsMasking (false);
    EXPECT_FALSE (rig.others.maskingAt (200.0).has_value());
    EXPECT_FALSE (rig.choice.showMasking);
    rig.others.setShowsMasking (true);

    // The other instance goes: nothing of it is drawn or named, while the choice stays.
    rig.theirs.reset();
    rig.others.refresh (masked.data(), kFrame);
    EXPECT_FALSE (rig.others.tracks()[0].live);
    EXPECT_FALSE (rig.others.maskingAt (200.0).has_value());
    EXPECT_EQ (rig.choice.chosen.size(), 1u);
}

// The choice outlives the window: a window opened later on the same choice shows the track from
// its first frame, in whatever slot it is.
TEST (OtherTracks, AWindowOpenedLaterFindsTheChosenTrackOnItsFirstFrame)
{
    OtherTrackRig rig;
    auto filler = std::make_unique<TrackCatalogue> (rig.segment.name);
    ASSERT_TRUE (filler->publish ("Filler", 6, false, 0, nullptr, 0));
    ASSERT_TRUE (rig.publish (OtherTrackRig::band (100.0, 300.0, -20.0f)));
    rig.others.toggle (rig.theirs->getId());

    OtherTracks reopened (rig.mine, rig.choice);
    const auto masked = OtherTrackRig::band (150.0, 250.0, -22.0f);
    EXPECT_TRUE (reopened.refresh (masked.data(), kFrame));
    ASSERT_EQ (reopened.tracks().size(), 1u);
    EXPECT_TRUE (reopened.tracks()[0].live);
    EXPECT_EQ (reopened.tracks()[0].slot, rig.theirs->getSlot());
    EXPECT_TRUE (reopened.maskingAt (200.0).has_value());

    // Chosen again: dropped.
    reopened.toggle (rig.theirs->getId());
    EXPECT_FALSE (reopened.isComparing());
    EXPECT_FALSE (reopened.refresh (masked.data(), kFrame));
}
} // namespace velqor
