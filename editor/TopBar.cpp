/*
 * Builds the top strip's controls and keeps them in step with the EditorModel and the processor.
 * The constructor wires each button to the model or to the processor's editor settings, and binds
 * the knob and the bypass toggle to the "output" and "bypass" parameters through attachments.
 * resized places every control from the shared layout. refresh, run on each tick, updates the
 * preset label, range box, undo and redo, A/B state, the decaying output meter and the value text,
 * repainting only the meter or value areas that changed. paint draws the header, then the output
 * caption, value and meter from the same state.
 */
#include "editor/TopBar.h"

#include "editor/EditorLayout.h"
#include "editor/PresetMenus.h"
#include "editor/ValueText.h"
#include "processor/EQProcessor.h"
#include "theme/Fonts.h"
#include "theme/Palette.h"

#include "VelqorBinaryData.h"

#include <algorithm>
#include <cmath>

namespace velqor
{
namespace
{
// The shown level is multiplied by this on each tick unless a new peak is higher, so it falls by
// about 0.92 dB per tick.
constexpr float kMeterRelease = 0.9f;

// Far above any level the meter can show (+12 dBFS); keeps a huge peak from holding the clip colour for long.
constexpr float kMaxMeterLevel = 4.0f;

const juce::Colour kMeterColour { 0xff4fd1c5 };

// Width of the meter bar for a level (linear), 0 at -60 dB or below, full at 0 dB and above.
float meterFraction (float level)
{
    // Example: level 0.1 is -20 dB, giving (−20 + 60) / 60 ≈ 0.67; level 2 is about +6 dB and
    // clamps to 1; zero or negative levels give 0.
    const float db = level > 0.0f ? std::max (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return std::clamp ((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

// The id must name a parameter of the state, because the result is dereferenced unchecked.
juce::RangedAudioParameter& parameterOf (EQProcessor& processor, const char* id)
{
    return *processor.parameterState().getParameter (id);
}
} // namespace

HistoryButton::HistoryButton (const juce::String& name, bool turnsForwards) : juce::Button (name), forwards (turnsForwards)
{
}

void HistoryButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The look and feel draws the normal button background; only the symbol is custom.
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId), shouldDrawButtonAsHighlighted,
                                           shouldDrawButtonAsDown);

    // From the lower right over the top round to the left, where the head points down; mirrored
    // for forwards.
    const auto centre = getLocalBounds().toFloat().getCentre().translated (0.0f, 1.0f);
    constexpr float radius = 5.5f, head = 3.0f;
    juce::Path arrow;
    // JUCE measures arc angles clockwise from twelve o'clock, so 135° to -90° runs from the lower
    // right over the top to nine o'clock.
    arrow.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (135.0f), juce::degreesToRadians (-90.0f), true);
    // The arrow head is a chevron whose tip sits at the arc's end, at (centre.x - radius,
    // centre.y).
    arrow.startNewSubPath (centre.x - radius - head, centre.y - head);
    arrow.lineTo (centre.x - radius, centre.y);
    arrow.lineTo (centre.x - radius + head, centre.y - head);
    // The redo arrow is mirrored about the centre's vertical line.
    if (forwards)
        arrow.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y));

    // A disabled button keeps its arrow but dims it to 35%.
    g.setColour (findColour (juce::TextButton::textColourOffId).withAlpha (isEnabled() ? 1.0f : 0.35f));
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

TopBar::TopBar (EditorModel& m, EQProcessor& p, OtherTracks& others)
    : outputKnob (m),
      model (m),
      processor (p),
      otherTracks (others),
      outputAttachment (parameterOf (p, "output"), outputKnob),
      bypassAttachment (parameterOf (p, "bypass"), bypassButton)
{
    // If the data cannot be parsed this stays null, and paint skips the logo.
    logo = juce::Drawable::createFromImageData (VelqorBinaryData::quenwicklogo_svg, VelqorBinaryData::quenwicklogo_svgSize);

    const auto addButton = [this] (juce::Button& button, const char* tooltip, std::function<void()> onClick)
    {
        button.setTooltip (tooltip);
        button.onClick = std::move (onClick);
        addAndMakeVisible (button);
    };
    // Wraps the optional callback so menus and the range box can report a change whether or not
    // the editor has set it.
    const auto displayChanged = [this]
    {
        if (onDisplayChanged)
            onDisplayChanged();
    };
    addButton (undoButton, "Undo (Ctrl+Z)", [this] { model.undo(); });
    addButton (redoButton, "Redo (Ctrl+Shift+Z)", [this] { model.redo(); });
    undoButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    redoButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    addButton (prevButton, "Previous preset", [this] { stepPreset (model, -1); });
    addButton (nextButton, "Next preset", [this] { stepPreset (model, +1); });
    addButton (presetButton, "Presets", [this] { showPresetMenu (model, presetButton); });
    addButton (analyzerButton, "Spectrum analyzer: what to show, resolution and speed, other tracks",
               [this, displayChanged] { showAnalyzerMenu (processor.editorSettings(), otherTracks, analyzerButton, displayChanged); });

    // Clicking the setting that is not live switches to it; the live one is shown lit.
    addButton (aButton, "Setting A of the A/B comparison", [this] { if (model.isBLive()) model.switchSetting(); });
    addButton (bButton, "Setting B of the A/B comparison", [this] { if (! model.isBLive()) model.switchSetting(); });
    // The copy button gets its text and tooltip from showComparison, since both name the direction
    // of the copy.
    addButton (copyButton, "", [this] { model.copyLiveToOther(); });
    for (auto* letter : { &aButton, &bButton })
        letter->setColour (juce::TextButton::buttonOnColourId, theme::accent.withAlpha (0.55f));
    aButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    bButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    copyButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // Sets the lit letter and the copy direction before the first tick, matching the live setting.
    showComparison (model.isBLive());

    fillRangeBox (rangeBox, processor.editorSettings().displayRange);
    rangeBox.onChange = [this, displayChanged]
    {
        handleRangeChange (rangeBox, processor.editorSettings());
        displayChanged();
    };
    rangeBox.setTooltip ("Display range of the EQ curve");
    addAndMakeVisible (rangeBox);

    outputKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    outputKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    outputKnob.setColour (juce::Slider::rotarySliderFillColourId, theme::accent);
    outputKnob.setDoubleClickReturnValue (true, 0.0);
    outputKnob.setTooltip ("Output gain. Double-click for 0 dB.");
    outputKnob.setMouseDragSensitivity (300);
    addAndMakeVisible (outputKnob);

    bypassButton.setColour (juce::ToggleButton::tickColourId, theme::accent);
    bypassButton.setTooltip ("Bypass the whole EQ");
    addAndMakeVisible (bypassButton);

    // Opaque is correct because paint fills the whole bounds, so nothing behind the bar is
    // repainted.
    setOpaque (true);
}

TopBar::~TopBar() = default;

void TopBar::resized()
{
    const auto layout = layout::computeLayout (getWidth(), layout::kTopBarHeight);
    undoButton.setBounds (layout.undoButton);
    redoButton.setBounds (layout.redoButton);
    prevButton.setBounds (layout.prevButton);
    presetButton.setBounds (layout.presetButton);
    nextButton.setBounds (layout.nextButton);
    aButton.setBounds (layout.aButton);
    bButton.setBounds (layout.bButton);
    copyButton.setBounds (layout.copyButton);
    analyzerButton.setBounds (layout.analyzerButton);
    rangeBox.setBounds (layout.rangeBox);
    outputKnob.setBounds (layout.outputKnob);
    // The readout is not a component; only its rectangle is kept, for meterArea, valueArea and
    // painting.
    outputReadout = layout.outputReadout;
    bypassButton.setBounds (layout.bypassButton);
}

void TopBar::showComparison (bool bLive)
{
    aButton.setToggleState (! bLive, juce::dontSendNotification);
    bButton.setToggleState (bLive, juce::dontSendNotification);
    copyButton.setButtonText (juce::String::fromUTF8 (bLive ? "B\xe2\x86\x92" "A" : "A\xe2\x86\x92" "B"));
    copyButton.setTooltip (bLive ? "Copy B to A" : "Copy A to B");
}

bool TopBar::refresh()
{
    // Each of these repaints only its own area, and only when what it shows changed.
    const auto label = presetLabel (model.currentPreset(), model.bands());
    bool changed = label != presetButton.getButtonText();
    presetButton.setButtonText (label);
    // The id is read before showDisplayRange so that a range changed elsewhere counts as a change.
    const int rangeId = rangeBox.getSelectedId();
    showDisplayRange (rangeBox, processor.editorSettings().displayRange);
    changed = changed || rangeId != rangeBox.getSelectedId();
    // Enabled states are compared before they are updated; afterwards they would always match.
    changed = changed || model.canUndo() != undoButton.isEnabled() || model.canRedo() != redoButton.isEnabled();
    undoButton.setEnabled (model.canUndo());
    redoButton.setEnabled (model.canRedo());
    if (const bool bLive = model.isBLive(); bLive != bButton.getToggleState())
    {
        changed = true;
        showComparison (bLive);
    }

    const float peak = processor.takeOutputPeak();
    // A non-finite peak reads as silence. The cap bounds the clip colour: from 4.0, 0.9^n · 4
    // first falls below 1 after 14 ticks.
    const float newPeak = std::isfinite (peak) ? std::clamp (peak, 0.0f, kMaxMeterLevel) : 0.0f;
    outputLevel = std::max (outputLevel * kMeterRelease, newPeak);
    const int meter = meterPixels();
    // While the meter shows any level, refresh keeps reporting a change, so the tick stays at the
    // full rate until the bar has fallen to zero.
    changed = changed || meter != shownMeter || shownMeter != 0;
    if (meter != shownMeter)
    {
        shownMeter = meter;
        repaint (meterArea().expanded (1));
    }

    // Compared as formatted text, so knob moves smaller than the display's precision cause no
    // repaint.
    if (const auto value = formatGain (outputKnob.getValue()); value != shownValue)
    {
        changed = true;
        shownValue = value;
        repaint (valueArea());
    }
    return changed;
}

int TopBar::meterPixels() const
{
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    // Counted in physical pixels, so a width change invisible at the current scale causes no
    // repaint. Example: a 60-pixel meter at half level on a 2× display gives 60.
    const int pixels = juce::roundToInt (static_cast<float> (meterArea().getWidth()) * meterFraction (outputLevel) * scale);
    // Above 1.0 the fraction is already full. The result -1 - pixels differs from every
    // non-negative value, so entering or leaving the clip colour always counts as a change.
    return outputLevel > 1.0f ? -1 - pixels : pixels;
}

juce::Rectangle<int> TopBar::meterArea() const
{
    // A bar 3 pixels tall, placed 6 pixels right of the readout and 6 above the knob's bottom
    // edge.
    return { outputReadout.getX() + 6, outputKnob.getBottom() - 6, outputReadout.getWidth(), 3 };
}

juce::Rectangle<int> TopBar::valueArea() const
{
    return { outputReadout.getX() + 6, outputKnob.getY() + 16, outputReadout.getWidth() + 10, 16 };
}

void TopBar::paint (juce::Graphics& g)
{
    g.fillAll (theme::headerBar);
    g.setColour (theme::outline);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, static_cast<float> (getWidth()));

    // The logo is the costliest thing here; a repaint of the meter or the value does not reach it.
    const juce::Rectangle<float> logoArea { 18.0f, 13.0f, 76.0f, 30.0f };
    // Skips the logo on repaints limited to the meter or the value, since their areas do not reach
    // it.
    if (logo != nullptr && g.clipRegionIntersects (logoArea.getSmallestIntegerContainer()))
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

    g.setColour (theme::text);
    g.setFont (theme::displayFont (24.0f, true));
    g.drawText ("EQ", 102, 10, 60, 26, juce::Justification::centredLeft, true);

    // The long subtitle appears only when the undo button starts far enough right. The text's
    // width stops 6 pixels before the undo button and never goes below 0.
    const bool longSubtitle = undoButton.getX() >= layout::kLongSubtitleMinX;
    g.setColour (theme::textMuted);
    g.setFont (theme::capsFont (9.5f));
    g.drawText (longSubtitle ? "12 BANDS  /  FREE" : "FREE", 102, 34, std::max (undoButton.getX() - 108, 0), 12,
                juce::Justification::centredLeft, true);

    paintOutputStrip (g);
}

void TopBar::paintOutputStrip (juce::Graphics& g)
{
    const auto caption = valueArea().withY (outputKnob.getY() + 3).withHeight (12);
    g.setColour (theme::textMuted);
    g.setFont (theme::capsFont (9.5f));
    g.drawText ("OUTPUT", caption, juce::Justification::centredLeft, true);

    g.setColour (theme::text);
    g.setFont (theme::displayFont (13.0f, false));
    g.drawText (formatGain (outputKnob.getValue()), valueArea(), juce::Justification::centredLeft, true);

    const auto track = meterArea().toFloat();
    g.setColour (theme::outline);
    g.fillRoundedRectangle (track, 1.5f);

    // Uses the same threshold and fraction as meterPixels, so the painted bar matches the width
    // refresh compares.
    g.setColour (outputLevel > 1.0f ? theme::clip : kMeterColour);
    g.fillRoundedRectangle (track.withWidth (track.getWidth() * meterFraction (outputLevel)), 1.5f);
}
} // namespace velqor
