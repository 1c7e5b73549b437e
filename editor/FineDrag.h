#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velqor
{
// The position a drag has reached, moving a tenth as far as the mouse while Shift is held.
// Scaling each movement (rather than the distance from the press) lets Shift be pressed or
// released in the middle of a drag without the value jumping. Knobs and graph nodes share it.
class FineDrag
{
public:
    static constexpr float kFineFactor = 0.1f;

    void start (juce::Point<float> mouse) noexcept { lastMouse = position = mouse; }

    juce::Point<float> follow (juce::Point<float> mouse, bool fine) noexcept
    {
        position += (mouse - lastMouse) * (fine ? kFineFactor : 1.0f);
        lastMouse = mouse;
        return position;
    }

private:
    juce::Point<float> lastMouse, position;
};
} // namespace velqor
