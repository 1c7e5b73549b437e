/*
 * Passes the slider's mouse input on to the framework slider, with a press anchoring the drag
 * tracker, each drag rewritten to the tracker's position, and each wheel turn made inside a model
 * wheel-turn scope.
 */
#include "editor/FineDragSlider.h"

namespace velqor
{
FineDragSlider::FineDragSlider (EditorModel& m) : model (m)
{
}

void FineDragSlider::mouseDown (const juce::MouseEvent& e)
{
    drag.start (e.position);
    juce::Slider::mouseDown (e);
}

void FineDragSlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e.withNewPosition (drag.follow (e.position, e.mods.isShiftDown())));
}

void FineDragSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const EditorModel::WheelTurn turn (model);
    juce::Slider::mouseWheelMove (e, wheel);
}
} // namespace velqor
