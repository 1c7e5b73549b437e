/*
 * Checks the embedded binary resources and the theme's font layer. It verifies that each font and
 * the logo is present with its original filename and a plausible size, and that the bundle ships
 * the licence texts. It checks that the shared typeface set is built once and reused by every
 * LookAndFeel, and that the font helpers pick the right typeface, height and kerning. It also
 * checks that broken font data yields no typeface and a default font, and that band colours wrap
 * around their table. The typeface expectations sit in one table of pointers to members, so
 * several tests walk the same five entries.
 */
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"
#include "theme/Palette.h"

#include "VelqorBinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velqor
{
namespace
{
using FontMember = juce::Typeface::Ptr theme::EmbeddedFonts::*;

// One embedded typeface: the EmbeddedFonts member that holds it, and the family and style names it
// must report. The pointer to member lets a test read the same field from any EmbeddedFonts object
// with fonts.*member.
struct TypefaceCase
{
    FontMember member;
    const char* family;
    const char* style;
};

const TypefaceCase typefaceCases[] {
    { &theme::EmbeddedFonts::interRegular,       "Inter",         "Regular" },
    { &theme::EmbeddedFonts::interMedium,        "Inter",         "Medium" },
    { &theme::EmbeddedFonts::interSemiBold,      "Inter",         "SemiBold" },
    { &theme::EmbeddedFonts::spaceGroteskMedium, "Space Grotesk", "Medium" },
    { &theme::EmbeddedFonts::spaceGroteskBold,   "Space Grotesk", "Bold" },
};
} // namespace

TEST (EmbeddedResources, ModuleCarriesTheFiveFontsAndTheLogo)
{
    struct Resource
    {
        const char* name;
        const char* originalFile;
        // A lower bound that catches an empty or truncated embedded file without pinning its exact
        // size.
        int minimumBytes;
    };
    const Resource resources[] {
        { "InterRegular_ttf",       "Inter-Regular.ttf",       200000 },
        { "InterMedium_ttf",        "Inter-Medium.ttf",        200000 },
        { "InterSemiBold_ttf",      "Inter-SemiBold.ttf",      200000 },
        { "SpaceGroteskMedium_ttf", "SpaceGrotesk-Medium.ttf", 50000 },
        { "SpaceGroteskBold_ttf",   "SpaceGrotesk-Bold.ttf",   50000 },
        { "quenwicklogo_svg",       "quenwick-logo.svg",       200 },
    };

    for (const auto& resource : resources)
    {
        SCOPED_TRACE (resource.name);
        int size = 0;
        const auto* data = VelqorBinaryData::getNamedResource (resource.name, size);
        // ASSERT returns from the whole test, so a missing resource ends the loop before the
        // memcmp below would read through a null pointer.
        ASSERT_NE (data, nullptr);
        EXPECT_GE (size, resource.minimumBytes);
        EXPECT_STREQ (VelqorBinaryData::getNamedResourceOriginalFilename (resource.name), resource.originalFile);

        // Only the font files must start with the four-byte tag. The logo is text and is checked
        // by parsing in the next test.
        if (juce::String (resource.originalFile).endsWith (".ttf"))
        {
            const unsigned char trueTypeTag[] { 0x00, 0x01, 0x00, 0x00 };
            EXPECT_EQ (std::memcmp (data, trueTypeTag, sizeof (trueTypeTag)), 0);
        }
    }
}

TEST (EmbeddedResources, LogoParsesAsAWideDrawable)
{
    const auto logo = juce::Drawable::createFromImageData (VelqorBinaryData::quenwicklogo_svg,
                                                           static_cast<size_t> (VelqorBinaryData::quenwicklogo_svgSize));
    ASSERT_NE (logo, nullptr);

    const auto bounds = logo->getDrawableBounds();
    EXPECT_FALSE (bounds.isEmpty());
    // The bounds must be more than twice as wide as tall: 300 x 100 passes, 200 x 100 fails.
    EXPECT_GT (bounds.getWidth(), 2.0f * bounds.getHeight());
}

TEST (EmbeddedResources, BundleShipsTheFontLicence)
{
    // The licence files are read from the built bundle on disk, not from the embedded binary data.
    const auto resources = juce::File (VELQOR_BUNDLE_PATH).getChildFile ("Contents/Resources");
    for (const auto* name : { "Inter-OFL.txt", "SpaceGrotesk-OFL.txt" })
    {
        SCOPED_TRACE (name);
        const auto licence = resources.getChildFile (name).loadFileAsString();
        EXPECT_TRUE (licence.contains ("SIL Open Font License, Version 1.1"));
    }
}

TEST (EmbeddedFonts, EachTypefaceHasItsFamilyAndStyle)
{
    const auto& fonts = theme::getEmbeddedFonts();
    for (const auto& expected : typefaceCases)
    {
        SCOPED_TRACE (juce::String (expected.family) + " " + expected.style);
        // The case's member is read from the shared object. ASSERT stops the test on a null
        // typeface before getName would dereference it.
        const auto& typeface = fonts.*(expected.member);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), expected.family);
        EXPECT_EQ (typeface->getStyle(), expected.style);
    }
}

TEST (EmbeddedFonts, AreLoadedOnceAndSharedByEveryLookAndFeel)
{
    const auto& first = theme::getEmbeddedFonts();
    // Raw pointers are taken before any LookAndFeel exists, so a reload caused by constructing one
    // would show up as a changed address.
    std::vector<juce::Typeface*> before;
    for (const auto& c : typefaceCases)
        before.push_back ((first.*(c.member)).get());

    // Three LookAndFeel objects in turn. Each must resolve a plain 13 px font to the very same
    // Regular typeface object, compared by address.
    for (int editor = 0; editor < 3; ++editor)
    {
        theme::LookAndFeel lookAndFeel;
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (13.0f)).get(), first.interRegular.get());
    }

    const auto& again = theme::getEmbeddedFonts();
    // The same reference comes back on every call, so the font set is one shared object.
    EXPECT_EQ (&again, &first);
    for (size_t i = 0; i < std::size (typefaceCases); ++i)
        EXPECT_EQ ((again.*(typefaceCases[i].member)).get(), before[i]);
}

TEST (FontHelpers, BuildFontsAroundTheSharedTypefaces)
{
    const auto& fonts = theme::getEmbeddedFonts();
    struct Case
    {
        const char* name;
        juce::Font font;
        // A reference to the expected member, so the check compares typeface object addresses.
        const juce::Typeface::Ptr& typeface;
        float height;
        // Only capsFont adds letter spacing, 0.12 of the height, which is about 1.14 px at 9.5.
        float kerning;
    };
    const Case cases[] {
        { "textFont (13, false)",    theme::textFont (13.0f, false),    fonts.interRegular,       13.0f, 0.0f },
        { "textFont (13.5, true)",   theme::textFont (13.5f, true),     fonts.interMedium,        13.5f, 0.0f },
        { "displayFont (13.5)",      theme::displayFont (13.5f),        fonts.spaceGroteskMedium, 13.5f, 0.0f },
        { "displayFont (24, true)",  theme::displayFont (24.0f, true),  fonts.spaceGroteskBold,   24.0f, 0.0f },
        { "capsFont (9.5)",          theme::capsFont (9.5f),            fonts.interSemiBold,      9.5f,  0.12f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.typeface.get());
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
    }
}

TEST (FontHelpers, UnusableFontDataFallsBackToTheDefaultFont)
{
    int size = 0;
    // Valid bytes from the real Regular font, cut short below, so loadTypeface must reject partial
    // tables and not only a wrong header.
    const auto* inter = VelqorBinaryData::getNamedResource ("InterRegular_ttf", size);
    const char garbage[] = "this is not a font file at all, just some bytes";

    struct Case
    {
        const char* name;
        const void* data;
        size_t size;
    };
    const Case cases[] {
        { "no data",                      nullptr, 0 },
        { "not a font",                   garbage, sizeof (garbage) },
        { "cut inside the table list",    inter,   64 },
        { "cut after the table list",     inter,   4096 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (theme::loadTypeface (c.data, c.size), nullptr) << c.name;

    // The full data does load, so the failures above come from the cuts and not from the resource.
    EXPECT_NE (theme::loadTypeface (inter, static_cast<size_t> (size)), nullptr);

    // With a null typeface, makeFont keeps the requested height and takes the platform's default
    // sans-serif name.
    const auto font = theme::makeFont (nullptr, 12.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    // Text still measures and lays out with the stand-in.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "Gain", 0.0f, 0.0f);
    // Four letters give four glyphs, so layout still works with the fallback font.
    EXPECT_EQ (glyphs.getNumGlyphs(), 4);
}

TEST (BandColours, AnyIndexWrapsIntoTheTable)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };
    // Out-of-range indices wrap: 12 repeats index 0, while -1 and -13 repeat index 11, and 25
    // lands on yet another entry.
    const Case cases[] { { 0, 0xff4fd1c5 }, { 11, 0xffb8f05a }, { 12, 0xff4fd1c5 }, { -1, 0xffb8f05a }, { 25, 0xffffb44f }, { -13, 0xffb8f05a } };

    for (const auto& c : cases)
        EXPECT_EQ (theme::bandColour (c.index).getARGB(), c.argb) << "index " << c.index;
}
} // namespace velqor
