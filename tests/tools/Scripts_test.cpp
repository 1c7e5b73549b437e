// Where scripts/install.sh puts the bundle: the ~/.vst3 of the user who runs the DAW, also when the
// script runs through sudo. The choosing function runs here with made-up users, without root.

#include "support/RunHost.h"

#include <gtest/gtest.h>

#include <pwd.h>

namespace
{
juce::File installScript()
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("scripts/install.sh");
}

HostRun destination (int uid, const juce::String& sudoUser, const juce::String& home)
{
    // One script text: the process launcher drops empty arguments, and an empty $SUDO_USER matters here.
    return runProcess ({ "bash", "-c", "source '" + installScript().getFullPathName() + "' && install_destination "
                                           + juce::String (uid) + " '" + sudoUser + "' '" + home + "'" });
}

juce::String homeOf (const char* user)
{
    const auto* entry = ::getpwnam (user);
    return entry != nullptr ? juce::String (entry->pw_dir) : juce::String();
}
} // namespace

TEST (InstallScript, ChoosesTheInvokingUsersFolder)
{
    ASSERT_TRUE (installScript().existsAsFile()) << installScript().getFullPathName();
    ASSERT_TRUE (homeOf ("nobody").isNotEmpty());

    const struct
    {
        int uid;
        const char* sudoUser;
        const char* home;
        juce::String expected; // "FOLDER OWNER"
    } cases[] {
        { 0, "", "/tmp/fake-root-home", "/tmp/fake-root-home/.vst3 root" },      // root itself
        { 0, "nobody", "/root", homeOf ("nobody") + "/.vst3 nobody" },           // sudo by a user
        { 0, "root", "/root", "/root/.vst3 root" },                              // sudo by root
        { 65534, "somebody", "/tmp/fake-home", "/tmp/fake-home/.vst3 nobody" },  // sudo -u nobody
    };
    for (const auto& c : cases)
    {
        const auto run = destination (c.uid, c.sudoUser, c.home);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output.trim(), c.expected) << c.uid << " " << c.sudoUser;
    }
}

TEST (InstallScript, RefusesAnUnknownInvokingUser)
{
    const auto run = destination (0, "no-such-user-for-velqor", "/root");
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("no home folder for the user no-such-user-for-velqor")) << run.output;
}
