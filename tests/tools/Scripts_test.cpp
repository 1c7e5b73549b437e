// The set-up and install scripts' decisions, run here by sourcing the scripts and calling their
// functions on made-up users and folders, without root and without installing anything.

#include "support/RunHost.h"

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>

namespace velqor
{
namespace
{
// Three directories up from this file: tests/tools, then tests, then the source tree's root, where
// scripts/ and cmake/ are.
juce::File sourceTree()
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File installScript() { return sourceTree().getChildFile ("scripts/install.sh"); }

// The arguments are wrapped in single quotes inside the script, so an empty sudo user still
// reaches install_destination as an empty second argument. The output is expected to be "FOLDER
// OWNER".
HostRun destination (int uid, const juce::String& sudoUser, const juce::String& home)
{
    // One script text: the process launcher drops empty arguments, and an empty $SUDO_USER matters here.
    return runProcess ({ "bash", "-c", "source '" + installScript().getFullPathName() + "' && install_destination "
                                           + juce::String (uid) + " '" + sudoUser + "' '" + home + "'" });
}

// Returns an empty string when the passwd database has no such user.
juce::String homeOf (const char* user)
{
    const auto* entry = ::getpwnam (user);
    return entry != nullptr ? juce::String (entry->pw_dir) : juce::String();
}
} // namespace

TEST (InstallScript, ChoosesTheInvokingUsersFolder)
{
    ASSERT_TRUE (installScript().existsAsFile()) << installScript().getFullPathName();
    // The sudo-by-user case expects nobody's real home, so the test needs that account to exist.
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
    // In the last case the folder comes from the home argument and the owner from uid 65534, not
    // from $SUDO_USER.
    for (const auto& c : cases)
    {
        const auto run = destination (c.uid, c.sudoUser, c.home);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // trim drops the trailing newline that the script's output ends with.
        EXPECT_EQ (run.output.trim(), c.expected) << c.uid << " " << c.sudoUser;
    }
}

TEST (InstallScript, RefusesAnUnknownInvokingUser)
{
    // A sudo user unknown to the passwd database must fail with a non-zero exit and name the user.
    const auto run = destination (0, "no-such-user-for-velqor", "/root");
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("no home folder for the user no-such-user-for-velqor")) << run.output;
}

namespace
{
// A clone's font packages as the build lists them: TrueType files and licence texts.
struct FontFixture
{
    // Copies the real resource listing into a temporary clone, then creates one placeholder file
    // for each font entry it lists.
    FontFixture()
    {
        folder.getChildFile ("cmake").createDirectory();
        const auto listing = sourceTree().getChildFile ("cmake/VelqorResources.cmake");
        listing.copyFileTo (folder.getChildFile ("cmake/VelqorResources.cmake"));
        for (const auto& line : juce::StringArray::fromLines (listing.loadFileAsString()))
        {
            const auto entry = line.trim();
            // Only lines that open with a quote, contain '=' and have no '$' count; the name kept
            // is the text between the quote and the first '='.
            if (entry.startsWith ("\"") && entry.contains ("=") && ! entry.contains ("$"))
                files.add (entry.substring (1).upToFirstOccurrenceOf ("=", false, false));
        }
        for (const auto& name : files)
        {
            const auto file = fontFile (name);
            file.getParentDirectory().createDirectory();
            if (name.endsWith (".ttf"))
                file.replaceWithData ("\x00\x01\x00\x00glyphs", 10);
            else
                file.replaceWithText ("SIL Open Font License");
        }
    }

    juce::File fontFile (const juce::String& name) const { return folder.getChildFile ("node_modules/@expo-google-fonts/" + name); }

    // Runs setup.sh's fonts_intact from inside the clone and returns its exit code, where 0 means
    // the fonts are intact.
    int check() const
    {
        return runProcess ({ "bash", "-c", "cd '" + folder.getFullPathName() + "' && source '"
                                               + sourceTree().getChildFile ("scripts/setup.sh").getFullPathName()
                                               + "' && fonts_intact" }).exitCode;
    }

    ~FontFixture() { folder.deleteRecursively(); }

    // createTempFile only picks an unused name; the folder comes into being when the constructor
    // creates cmake inside it.
    juce::File folder = juce::File::createTempFile ("velqor-fonts");
    // Listing order is kept, and the damage cases index into it.
    juce::StringArray files;
};
} // namespace

TEST (SetupScript, ReinstallsTheFontPackagesWhenAFontFileIsMissingOrDamaged)
{
    const FontFixture intact;
    // Seven entries are expected; the message lists what was parsed if the count differs.
    ASSERT_EQ (intact.files.size(), 7) << intact.files.joinIntoString (", ");
    EXPECT_EQ (intact.check(), 0);

    const struct
    {
        const char* what;
        std::function<void (const FontFixture&)> damage;
    } cases[] {
        { "a font deleted", [] (const FontFixture& f) { f.fontFile (f.files[1]).deleteFile(); } },
        { "a font emptied", [] (const FontFixture& f) { f.fontFile (f.files[0]).replaceWithText ({}); } },
        { "a font overwritten", [] (const FontFixture& f) { f.fontFile (f.files[4]).replaceWithText ("<html>not found</html>"); } },
        { "a licence deleted", [] (const FontFixture& f) { f.fontFile (f.files[6]).deleteFile(); } },
    };
    for (const auto& c : cases)
    {
        // A fresh fixture for each case, so each one has a single damaged file.
        const FontFixture fixture;
        c.damage (fixture);
        EXPECT_NE (fixture.check(), 0) << c.what;
    }
}

// The source entries set-up adds for apt-get source: the Debian archive's deb entries again as
// deb-src, in the form they were written in; nothing when deb-src is configured; never another archive.
TEST (SetupScript, AddsSourceEntriesForTheDebianArchiveOnly)
{
    // Two stanzas. Only the first, for the main archive, should come back as deb-src, keeping
    // Signed-By but dropping the comment line.
    const auto deb822 = juce::String ("Types: deb\n# a mirror\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\n"
                                      "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
                                      "Types: deb\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\n");
    const struct
    {
        const char* what;
        const char* sourcesList;
        juce::String sourcesFile;
        const char* expected;
    } cases[] {
        { "deb822 stanzas", "", deb822,
          "Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\n"
          "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" },
        { "one-line entries", "deb http://deb.debian.org/debian bookworm main\ndeb http://deb.debian.org/debian-security bookworm-security main\n"
          "deb https://example.org/apt stable main\n", {},
          "deb-src http://deb.debian.org/debian bookworm main" },
        { "deb-src already there", "deb-src http://deb.debian.org/debian bookworm main\n", deb822, "" },
        { "deb-src already in a stanza", "", deb822.replace ("Types: deb\n# a mirror", "Types: deb deb-src"), "" },
        { "another archive only", "deb https://example.org/apt stable main\n", {}, "" },
    };
    for (const auto& c : cases)
    {
        // A fresh temporary folder for each case, removed at the end of the loop.
        const auto folder = juce::File::createTempFile ("velqor-apt");
        folder.getChildFile ("sources.list.d").createDirectory();
        // Written with "\n" line endings so the scripts see the same text on every platform.
        folder.getChildFile ("sources.list").replaceWithText (c.sourcesList, false, false, "\n");
        if (c.sourcesFile.isNotEmpty())
            folder.getChildFile ("sources.list.d/debian.sources").replaceWithText (c.sourcesFile, false, false, "\n");
        const auto run = runProcess ({ "bash", "-c", "source '" + sourceTree().getChildFile ("scripts/setup.sh").getFullPathName()
                                                         + "' && debian_source_entries '" + folder.getChildFile ("sources.list").getFullPathName()
                                                         + "' '" + folder.getChildFile ("sources.list.d").getFullPathName() + "'" });
        // Exit 0 even when there is nothing to add; then the expected output is empty.
        EXPECT_EQ (run.exitCode, 0) << c.what;
        EXPECT_EQ (run.output.trim(), juce::String (c.expected)) << c.what;
        folder.deleteRecursively();
    }
}
} // namespace velqor
