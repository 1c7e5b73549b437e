#pragma once

#include "editor/EditorModel.h"
#include "editor/FineDragSlider.h"
#include "editor/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class EQProcessor;

// The strip along the top of the editor: logo and title, preset stepping and menu, analyser menu
// and display range, output knob with its value and meter, bypass. Message thread only.
class TopBar : public juce::Component
{
public:
    TopBar (EditorModel&, EQProcessor&);
    ~TopBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The tick: the preset label, the meter and the range box follow the processor.
    void refresh();

    // The level the meter shows: the output peak with a falling release.
    float getOutputLevel() const noexcept { return outputLevel; }

    // Called when the analyser settings or the display range changed, so the graph redraws.
    std::function<void()> onDisplayChanged;

    // The controls, public for the editor's tests and scripted use.
    juce::TextButton prevButton { "<" }, nextButton { ">" }, presetButton { "FLAT" }, analyzerButton { "ANALYZER" };
    juce::ComboBox rangeBox;
    FineDragSlider outputKnob;
    juce::ToggleButton bypassButton { "BYPASS" };

private:
    EditorModel& model;
    EQProcessor& processor;
    std::unique_ptr<juce::Drawable> logo;
    // Declared after the controls, so they are destroyed before them.
    KnobAttachment outputAttachment;
    juce::ButtonParameterAttachment bypassAttachment;
    float outputLevel = 0.0f;

    // What the meter and the output's value last showed, so that a tick repaints them only when
    // that changes: the meter's width in physical pixels, negative while it shows the clip colour.
    int shownMeter = 0;
    juce::String shownValue;

    juce::Rectangle<int> meterArea() const;
    juce::Rectangle<int> valueArea() const;
    int meterPixels() const;
    void paintOutputStrip (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
