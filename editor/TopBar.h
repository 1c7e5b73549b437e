#pragma once

#include "editor/EditorModel.h"
#include "editor/FineDragSlider.h"
#include "editor/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace velqor
{
class EQProcessor;
class OtherTracks;

// A button showing a curved arrow, turning back for undo or forwards for redo.
class HistoryButton : public juce::Button
{
public:
    HistoryButton (const juce::String& name, bool forwards);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool forwards;
};

// The strip along the top of the editor: logo and title, undo and redo, preset stepping and menu,
// the A/B comparison, analyser menu and display range, output knob with its value and meter,
// bypass. Message thread only.
class TopBar : public juce::Component
{
public:
    TopBar (EditorModel&, EQProcessor&, OtherTracks&);
    ~TopBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The tick: the preset label, undo and redo, A/B, the meter and the range box follow the
    // processor. Returns whether anything shown changed or the meter shows a level.
    bool refresh();

    // The level the meter shows: the output peak with a falling release.
    float getOutputLevel() const noexcept { return outputLevel; }

    // Called when the analyser settings or the display range changed, so the graph redraws.
    std::function<void()> onDisplayChanged;

    // The controls, public for the editor's tests and scripted use.
    HistoryButton undoButton { "Undo", false }, redoButton { "Redo", true };
    juce::TextButton prevButton { "<" }, nextButton { ">" }, presetButton { "FLAT" }, analyzerButton { "ANALYZER" };
    juce::TextButton aButton { "A" }, bButton { "B" }, copyButton;
    juce::ComboBox rangeBox;
    FineDragSlider outputKnob;
    juce::ToggleButton bypassButton { "BYPASS" };

private:
    EditorModel& model;
    EQProcessor& processor;
    OtherTracks& otherTracks;
    std::unique_ptr<juce::Drawable> logo;
    // Declared after the controls, so they are destroyed before them.
    KnobAttachment outputAttachment;
    juce::ButtonParameterAttachment bypassAttachment;
    float outputLevel = 0.0f;

    // What the meter and the output's value last showed, so that a tick repaints them only when
    // that changes: the meter's width in physical pixels, negative while it shows the clip colour.
    int shownMeter = 0;
    juce::String shownValue;
    // Where the output's caption, value and meter go, right of the knob.
    juce::Rectangle<int> outputReadout;

    void showComparison (bool bLive);

    juce::Rectangle<int> meterArea() const;
    juce::Rectangle<int> valueArea() const;
    int meterPixels() const;
    void paintOutputStrip (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace velqor
