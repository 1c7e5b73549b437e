/*
 * Checks embedded font data for a complete table directory, turns it into typefaces, and builds
 * the theme's fonts from them. The five faces are loaded together on the first call to any font
 * helper and kept in one function-local static. Every helper goes through makeFont, which falls
 * back to the default font at the same height when a face is null. As a result, a resource that
 * fails the check, or that the framework loads without a name, yields plain default text instead
 * of a crash.
 */
#include "theme/Fonts.h"

#include "VelqorBinaryData.h"

#include <cstring>

namespace velqor
{
namespace theme
{
namespace
{
// The framework's font loader on Linux dereferences the face without checking it, so data that
// FreeType cannot open (empty, truncated, not a font) would crash instead of failing. Only data
// with a complete table directory and a character map is handed over.
bool hasCompleteFontTables (const void* data, size_t sizeInBytes)
{
    // The header holds a 4-byte version and, at byte 4, a 16-bit table count. Each 16-byte record
    // holds its tag at byte 0, its offset at byte 8 and its length at byte 12.
    constexpr size_t headerSize = 12, recordSize = 16;
    if (data == nullptr || sizeInBytes < headerSize)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto version = juce::ByteOrder::bigEndianInt (bytes);
    if (version != 0x00010000 && version != juce::ByteOrder::bigEndianInt ("true") && version != juce::ByteOrder::bigEndianInt ("OTTO"))
        return false;

    // The count is held as size_t, so numTables * recordSize cannot overflow. Example: 10 tables
    // need 12 + 160 = 172 bytes before any table data.
    const size_t numTables = juce::ByteOrder::bigEndianShort (bytes + 4);
    if (numTables == 0 || headerSize + numTables * recordSize > sizeInBytes)
        return false;

    bool hasCharacterMap = false;
    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + headerSize + i * recordSize;
        const size_t offset = juce::ByteOrder::bigEndianInt (record + 8);
        const size_t length = juce::ByteOrder::bigEndianInt (record + 12);
        // The length is compared with sizeInBytes - offset rather than offset + length, so the sum
        // cannot wrap; the offset test runs first, so the subtraction cannot underflow. Example:
        // size 1000, offset 990, length 20 gives 20 > 10, which is rejected.
        if (offset > sizeInBytes || length > sizeInBytes - offset)
            return false;

        // The length >= 4 test runs before the read, so the 16-bit field at byte 2 lies inside the
        // checked table. If a later cmap record appears, its result replaces the earlier one.
        if (std::memcmp (record, "cmap", 4) == 0)
            hasCharacterMap = length >= 4 && juce::ByteOrder::bigEndianShort (bytes + offset + 2) > 0;
    }
    // The result is returned only after every record's bounds have passed, so a bad record placed
    // after the character map still rejects the data.
    return hasCharacterMap;
}

juce::Typeface::Ptr loadResource (const char* resourceName)
{
    int size = 0;
    const auto* data = VelqorBinaryData::getNamedResource (resourceName, size);
    // A negative size is clamped to zero before the unsigned conversion, where it would otherwise
    // become huge. A null or empty resource then fails hasCompleteFontTables.
    return loadTypeface (data, static_cast<size_t> (juce::jmax (size, 0)));
}

EmbeddedFonts loadEmbeddedFonts()
{
    EmbeddedFonts fonts;
    fonts.interRegular       = loadResource ("InterRegular_ttf");
    fonts.interMedium        = loadResource ("InterMedium_ttf");
    fonts.interSemiBold      = loadResource ("InterSemiBold_ttf");
    fonts.spaceGroteskMedium = loadResource ("SpaceGroteskMedium_ttf");
    fonts.spaceGroteskBold   = loadResource ("SpaceGroteskBold_ttf");
    return fonts;
}
} // namespace

const EmbeddedFonts& getEmbeddedFonts()
{
    static const EmbeddedFonts fonts = loadEmbeddedFonts();
    return fonts;
}

juce::Typeface::Ptr loadTypeface (const void* data, size_t sizeInBytes)
{
    if (! hasCompleteFontTables (data, sizeInBytes))
        return nullptr;

    // A face the framework still cannot open comes back nameless instead of null, and draws nothing.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, sizeInBytes);
    return typeface != nullptr && typeface->getName().isNotEmpty() ? typeface : nullptr;
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}

juce::Font textFont (float height, bool medium)
{
    const auto& fonts = getEmbeddedFonts();
    return makeFont (medium ? fonts.interMedium : fonts.interRegular, height);
}

juce::Font displayFont (float height, bool bold)
{
    const auto& fonts = getEmbeddedFonts();
    return makeFont (bold ? fonts.spaceGroteskBold : fonts.spaceGroteskMedium, height);
}

juce::Font capsFont (float height)
{
    return makeFont (getEmbeddedFonts().interSemiBold, height).withExtraKerningFactor (0.12f);
}

juce::Font withEmbeddedTypeface (const juce::Font& font)
{
    // Only fonts still named as the default sans-serif face are replaced; a typeface chosen
    // explicitly is kept.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return font;

    const auto& fonts = getEmbeddedFonts();
    const auto& typeface = font.isBold() ? fonts.interSemiBold : fonts.interRegular;
    // The font is returned untouched rather than passed to makeFont's plain fallback, which would
    // drop its bold style, scale and kerning.
    if (typeface == nullptr)
        return font;

    return makeFont (typeface, font.getHeight())
        .withHorizontalScale (font.getHorizontalScale())
        .withExtraKerningFactor (font.getExtraKerningFactor());
}
} // namespace theme
} // namespace velqor
