#include "editor/FineDragSlider.h"

void FineDragSlider::mouseDown (const juce::MouseEvent& e)
{
    drag.start (e.position);
    juce::Slider::mouseDown (e);
}

void FineDragSlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e.withNewPosition (drag.follow (e.position, e.mods.isShiftDown())));
}
