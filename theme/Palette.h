#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace velqor
{
// The editor's one fixed look: a dark blue-grey palette with an orange accent, and one colour per
// band slot. Every editor file draws with these constants, so this is the only place they are set.
namespace theme
{
inline const juce::Colour background  { 0xff121519 };
inline const juce::Colour headerBar   { 0xff181c21 };
inline const juce::Colour panel       { 0xff1a1e23 };
inline const juce::Colour control     { 0xff232830 };
inline const juce::Colour outline     { 0xff2c323a };
inline const juce::Colour raised      { 0xff3a414b };
inline const juce::Colour graphTop    { 0xff151a20 };
inline const juce::Colour graphBottom { 0xff0b0e12 };
inline const juce::Colour text        { 0xffe9edf0 };
inline const juce::Colour textDim     { 0xffa9b1b9 };
inline const juce::Colour textMuted   { 0xff6e7782 };
inline const juce::Colour accent      { 0xffe0673f };
inline const juce::Colour curve       { 0xfff3f5f6 };
inline const juce::Colour spectrum    { 0xff6fb8ff };
inline const juce::Colour clip        { 0xffff5d6c };
inline const juce::Colour masking     { 0xffff4f7a };

inline const std::array<juce::Colour, 12> kBandColours {
    juce::Colour (0xff4fd1c5), juce::Colour (0xffffb44f), juce::Colour (0xff9b8cff),
    juce::Colour (0xff5fb4ff), juce::Colour (0xffff7a6b), juce::Colour (0xff7fe08a),
    juce::Colour (0xffff79c6), juce::Colour (0xffffe066), juce::Colour (0xff4fe0ff),
    juce::Colour (0xffff9f45), juce::Colour (0xffc49bff), juce::Colour (0xffb8f05a)
};

// Any integer maps into the table, so callers may pass an unchecked or negative band index.
inline juce::Colour bandColour (int bandIndex)
{
    const int size = static_cast<int> (kBandColours.size());
    return kBandColours[static_cast<size_t> (((bandIndex % size) + size) % size)];
}
} // namespace theme
} // namespace velqor
