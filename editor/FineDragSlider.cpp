#include "editor/FineDragSlider.h"

void FineDragSlider::mouseDown (const juce::MouseEvent& e)
{
    lastMousePosition = dragPosition = e.position;
    juce::Slider::mouseDown (e);
}

void FineDragSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto movement = e.position - lastMousePosition;
    lastMousePosition = e.position;
    dragPosition += movement * (e.mods.isShiftDown() ? kFineFactor : 1.0f);
    juce::Slider::mouseDrag (e.withNewPosition (dragPosition));
}
