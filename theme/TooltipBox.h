#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velqor
{
namespace theme
{
// Where a tooltip goes: below and right of the mouse, sized for its one-line text width. A tip too
// long for one line gets the widest box and room for wrapped lines. The box stays inside the
// parent area, moving left or up where it would overhang.
inline juce::Rectangle<int> tooltipBox (int textWidth, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    constexpr int maxWidth = 360;
    const int width = juce::jmin (textWidth + 24, maxWidth);
    const int height = width == maxWidth ? 52 : 30;

    return juce::Rectangle<int> (screenPos.x + 12, screenPos.y + 18, width, height).constrainedWithin (parentArea);
}
} // namespace theme
} // namespace velqor
