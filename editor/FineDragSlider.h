#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose drag moves a tenth as far while Shift is held. The framework's slider has no fine
// mode of its own; scaling each movement (rather than the distance from the press) lets Shift be
// pressed or released in the middle of a drag without the value jumping.
class FineDragSlider : public juce::Slider
{
public:
    static constexpr float kFineFactor = 0.1f;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    juce::Point<float> lastMousePosition, dragPosition;
};
