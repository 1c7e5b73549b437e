// velqor-host run twice: an instance of the built bundle publishing in one process, the tracks
// command listing the user's catalogue in another, as a window of another instance would. The
// instance shows with the host's track name and colour and its spectrum, and leaves the list when
// its process closes (at once) or is killed (within the heartbeat's expiry).

#include "support/Eventually.h"
#include "support/RunHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace velqor
{
namespace
{
using namespace std::chrono_literals;

// The catalogue's expiry of a silent slot, and time for a listing process to start.
constexpr auto kExpiry = 2s;
constexpr auto kListingStart = 1500ms;

// This test's own track name: other instances of the user may be publishing meanwhile.
juce::String uniqueName (const juce::String& stem)
{
    return stem + " " + juce::String (static_cast<int> (getpid()));
}

// The fields of the tracks listing's line for that name: slot, name, colour, level and frequency.
std::optional<juce::StringArray> listedTrack (const juce::String& name, int waitMs)
{
    const auto run = runProcess ({ VELQOR_HOST_PATH, "tracks", "--wait-ms", juce::String (waitMs) });
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        auto fields = juce::StringArray::fromTokens (line, "|", "");
        fields.trim();
        if (fields.size() == 4 && fields[1] == name)
            return fields;
    }
    return std::nullopt;
}

juce::StringArray publisherCommand (const juce::String& name, const juce::StringArray& extra)
{
    juce::StringArray command { VELQOR_HOST_PATH, "snapshot", VELQOR_BUNDLE_PATH, "--out",
                                testWorkDirectory().getChildFile ("tracks-" + juce::String (static_cast<int> (getpid())) + ".png").getFullPathName(),
                                "--track-name", name, "--track-colour", "33cc66", "--play", "sine:2000" };
    command.addArray (extra);
    return command;
}

TEST (HostTracks, AnInstanceInAnotherProcessIsListedAndGoesWhenKilled)
{
    const auto name = uniqueName ("Pad");
    juce::ChildProcess publisher;
    ASSERT_TRUE (publisher.start (publisherCommand (name, { "--editor", "closed", "--wait-ms", "60000" }), 0));

    // "-6.6 dB at 2000 Hz": the tone, played at half scale, once the audio reaches the instance.
    std::optional<juce::StringArray> track;
    const auto levelOf = [] (const juce::StringArray& fields) { return fields[3].upToFirstOccurrenceOf (" dB", false, false).getFloatValue(); };
    ASSERT_TRUE (eventually ([&] { return (track = listedTrack (name, 600)).has_value() && (*track)[3].contains (" dB at ") && levelOf (*track) > -40.0f; },
                             20s, 100ms));
    EXPECT_EQ ((*track)[2], "33cc66");
    const auto level = levelOf (*track);
    const auto hz = (*track)[3].fromFirstOccurrenceOf ("at ", false, false).getIntValue();
    EXPECT_NEAR (level, -6.0f, 1.5f) << (*track)[3];
    EXPECT_NEAR (hz, 2000, 60) << (*track)[3];

    ASSERT_TRUE (publisher.kill());
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE (eventually ([&] { return ! listedTrack (name, 0).has_value(); }, kExpiry + kListingStart, 100ms));
    EXPECT_GE (std::chrono::steady_clock::now() - killed, 1s) << "a killed instance's slot expires; nothing withdrew it";
}

TEST (HostTracks, AnInstanceWhoseWindowClosesLeavesAtOnce)
{
    const auto name = uniqueName ("Lead");
    juce::ChildProcess publisher;
    ASSERT_TRUE (publisher.start (onOwnXServer (publisherCommand (name, { "--wait-ms", "5000" })), 0));
    ASSERT_TRUE (eventually ([&] { return listedTrack (name, 300).has_value(); }, 20s, 100ms));

    ASSERT_TRUE (publisher.waitForProcessToFinish (60000));
    EXPECT_EQ (publisher.getExitCode(), 0u);
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_FALSE (listedTrack (name, 0).has_value());
    EXPECT_LT (std::chrono::steady_clock::now() - closed, kExpiry) << "listed too late to tell a withdrawal from an expiry";
}
} // namespace
} // namespace velqor
