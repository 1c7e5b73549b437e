#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velqor
{
// The embedded font set: Inter for interface text, Space Grotesk for numbers and titles.
namespace theme
{
// Loaded once per module and shared by every font built from it. A member stays null when its
// data cannot be turned into a typeface; the font helpers then fall back to the default font.
struct EmbeddedFonts
{
    juce::Typeface::Ptr interRegular;
    juce::Typeface::Ptr interMedium;
    juce::Typeface::Ptr interSemiBold;
    juce::Typeface::Ptr spaceGroteskMedium;
    juce::Typeface::Ptr spaceGroteskBold;
};

// Creates the set on the first call (thread-safe); it lives until the module unloads.
const EmbeddedFonts& getEmbeddedFonts();

// A typeface from font file data, or null when the data holds no usable face.
juce::Typeface::Ptr loadTypeface (const void* data, size_t sizeInBytes);

// A font of that typeface at that font height (not a point size); the default font at that height
// when the typeface is null.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

// Inter Regular, or Inter Medium when medium is true: body text, hints and readouts.
juce::Font textFont (float height, bool medium = false);

// Space Grotesk Medium, or Space Grotesk Bold when bold is true: numbers and titles.
juce::Font displayFont (float height, bool bold = false);

// Inter SemiBold, spaced out for short upper-case captions.
juce::Font capsFont (float height);

// A font left at the framework's default typeface (as labels start out) made from the embedded
// set instead: Inter Regular, or Inter SemiBold when bold, at the same height, scale and kerning.
// Other fonts come back unchanged. The framework would look the default typeface up through the
// global default look-and-feel, which is not the editor's theme.
juce::Font withEmbeddedTypeface (const juce::Font&);
} // namespace theme
} // namespace velqor
