/*
 * Draws the standard widgets on top of LookAndFeel_V4 using the palette constants and the embedded
 * fonts. The constructor sets the default sans-serif typeface and the colour IDs; each override
 * then paints one widget kind. Buttons, toggles, combo boxes and knobs lower their alpha when
 * disabled. The tooltip bounds are measured with the same textFont (13.0f) that drawTooltip paints
 * with, so the two must change together.
 */
#include "theme/LookAndFeel.h"

#include "theme/Fonts.h"
#include "theme/Palette.h"
#include "theme/TooltipBox.h"

#include <cmath>

namespace velqor
{
namespace theme
{
namespace
{
// Half a pixel in from each edge, so 1 px outlines land on whole pixels.
juce::Rectangle<float> outlineBox (int width, int height)
{
    // The size is clamped so 0- or 1-pixel components get an empty box instead of a negative one.
    // Example: width 100 spans 0.5 to 99.5, so a 1 px stroke covers exactly pixel columns 0 and
    // 99.
    return { 0.5f, 0.5f, static_cast<float> (juce::jmax (width - 1, 0)), static_cast<float> (juce::jmax (height - 1, 0)) };
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path centredArc (float cx, float cy, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    // The angles are in radians measured clockwise from 12 o'clock, which drawRotarySlider's
    // pointer maths relies on.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
    return arc;
}
} // namespace

LookAndFeel::LookAndFeel()
{
    setDefaultSansSerifTypeface (getEmbeddedFonts().interRegular);

    // The 40% accent is shared by the slider text box highlight and the text editor selection.
    const auto selection = accent.withAlpha (0.4f);

    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::TextButton::buttonColourId, control);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, control);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::ComboBox::arrowColourId, textDim);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, textMuted);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, control.brighter (0.15f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, selection);
    setColour (juce::Label::textColourId, text);
    setColour (juce::Label::textWhenEditingColourId, text);
    setColour (juce::Label::backgroundWhenEditingColourId, control);
    setColour (juce::Label::outlineWhenEditingColourId, accent);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightColourId, selection);
    setColour (juce::CaretComponent::caretColourId, accent);
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::ToggleButton::textColourId, text);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto box = outlineBox (button.getWidth(), button.getHeight());
    const bool on = button.getToggleState();

    // The passed background colour is ignored; the colour is read from the button's own IDs, so a
    // colour set on a single button wins. The hover (+8%) and press (−10%) adjustments can both
    // apply at once.
    auto base = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    if (shouldDrawButtonAsHighlighted)
        base = base.brighter (0.08f);
    if (shouldDrawButtonAsDown)
        base = base.darker (0.1f);

    // The segments of one control (A/B, undo and redo) are square where they meet.
    const bool roundLeft = ! button.isConnectedOnLeft(), roundRight = ! button.isConnectedOnRight();
    juce::Path shape;
    // The flags are top-left, top-right, bottom-left, bottom-right, so a side joined to a
    // neighbour keeps square corners.
    shape.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(), 6.0f, 6.0f, roundLeft, roundRight, roundLeft, roundRight);

    g.setColour (base);
    g.fillPath (shape);
    // A toggled-on button is outlined in a brighter version of its own fill instead of the palette
    // outline.
    g.setColour (on ? base.brighter (0.2f) : outline);
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 42% of the button height, capped at 13. Example: 24 px gives 10.08; 40 px would
    // give 16.8, which is capped to 13.
    return makeFont (getEmbeddedFonts().interSemiBold, juce::jmin (static_cast<float> (buttonHeight) * 0.42f, 13.0f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withAlpha (button.isEnabled() ? 1.0f : 0.35f));

    // A 6 px inset is kept on each side; the width is clamped so a button narrower than 12 px gets
    // an empty area instead of a negative one. The text is limited to one line.
    const juce::Rectangle<int> area (6, 0, juce::jmax (button.getWidth() - 12, 0), juce::jmax (button.getHeight(), 0));
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.0f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto box = outlineBox (button.getWidth(), button.getHeight());
    // A corner radius of half the height makes the switch a pill.
    const float corner = box.getHeight() * 0.5f;
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);
    const bool on = button.getToggleState();
    // A switch that cannot act now (a dynamic part on a shape without a gain) shows greyed.
    const float alpha = button.isEnabled() ? 1.0f : 0.35f;

    // When on, the fill is the tick colour at 16%; when off, it is control, slightly brighter on
    // hover. Disabled multiplies every layer by 0.35.
    g.setColour ((on ? tick.withAlpha (0.16f) : (shouldDrawButtonAsHighlighted ? control.brighter (0.05f) : control)).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (box, corner);
    g.setColour ((on ? tick.withAlpha (0.7f) : outline).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (box, corner, 1.0f);

    g.setColour ((on ? tick : textMuted.withAlpha (0.6f)).withMultipliedAlpha (alpha));
    // The 7 px status dot is centred 13 px from the left edge and vertically centred.
    g.fillEllipse (box.getX() + 13.0f - 3.5f, box.getY() + corner - 3.5f, 7.0f, 7.0f);

    const float captionX = box.getX() + 22.0f;
    // The caption starts 22 px in, clear of the dot, and keeps an 8 px right margin, clamped to
    // zero.
    const float captionWidth = juce::jmax (juce::jmax (box.getRight() - captionX, 0.0f) - 8.0f, 0.0f);
    g.setColour ((on ? text : textDim).withMultipliedAlpha (alpha));
    g.setFont (capsFont (10.5f));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (captionX, box.getY(), captionWidth, box.getHeight()),
                juce::Justification::centredLeft, true);
}

//==============================================================================
juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Every label font passes through withEmbeddedTypeface, so only labels left on the default
    // typeface change.
    return withEmbeddedTypeface (label.getFont());
}

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (control);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 4.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (accent);
    // The outline is always accent, inset half a pixel, with the same 4 px radius as the
    // background.
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (width) - 1.0f, static_cast<float> (height) - 1.0f, 4.0f, 1.0f);
}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (panel);
    g.setColour (raised);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return textFont (14.0f);
}

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto area = outlineBox (width, height);

    // isMouseOver (true) counts child components, so hovering the text label inside the box still
    // brightens it.
    g.setColour (box.isMouseOver (true) ? control.brighter (0.06f) : control);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    const float right = static_cast<float> (width);
    const float middle = static_cast<float> (height) * 0.5f;
    juce::Path chevron;
    // The chevron is a V 8 px wide and 4 px tall, centred vertically, spanning 18 to 10 px from
    // the right edge.
    chevron.startNewSubPath (right - 18.0f, middle - 2.0f);
    chevron.lineTo (right - 14.0f, middle + 2.0f);
    chevron.lineTo (right - 10.0f, middle - 2.0f);

    g.setColour (textDim.withAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.strokePath (chevron, roundStroke (1.6f));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return textFont (13.5f, true);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans x = 4 to width − 22, so text stops before the chevron, which starts at width
    // − 18.
    label.setBounds (4, 0, box.getWidth() - 26, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const float innerWidth = static_cast<float> (juce::jmax (width - 8, 0));
    const float innerHeight = static_cast<float> (juce::jmax (height - 8, 0));
    // Using the smaller side keeps the knob round in a non-square area; a 4 px margin is kept on
    // each side.
    const float size = juce::jmin (innerWidth, innerHeight);
    const float cx = static_cast<float> (x) + 4.0f + innerWidth * 0.5f;
    const float cy = static_cast<float> (y) + 4.0f + innerHeight * 0.5f;

    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const float alpha = slider.isEnabled() ? 1.0f : 0.25f;
    const float radius = size * 0.5f - 2.0f;
    const float sweep = rotaryEndAngle - rotaryStartAngle;

    g.setColour (outline);
    g.strokePath (centredArc (cx, cy, radius, rotaryStartAngle, rotaryEndAngle), roundStroke (3.0f));

    // A range that spans zero (gain) fills outwards from zero in either direction; others fill
    // from the start.
    const auto range = slider.getRange();
    // valueToProportionOfLength honours the slider's skew. Example: range −12..12 gives a
    // proportion of 0.5, so the origin sits mid-sweep; a value of 6 (sliderPos 0.75) fills from
    // the middle to three-quarters.
    const float origin = range.getStart() < 0.0 && range.getEnd() > 0.0
                             ? rotaryStartAngle + sweep * static_cast<float> (slider.valueToProportionOfLength (0.0))
                             : rotaryStartAngle;
    const float angle = rotaryStartAngle + sliderPos * sweep;

    // No fill is drawn when the value sits on its origin. jmin/jmax keep the arc running from the
    // smaller angle to the larger, whichever side the value is on.
    if (std::abs (angle - origin) > 0.001f)
    {
        const auto valueArc = centredArc (cx, cy, radius, juce::jmin (angle, origin), juce::jmax (angle, origin));
        // A faint 7 px stroke under the full 3 px stroke gives the value arc a glow.
        g.setColour (fill.withAlpha (0.25f * alpha));
        g.strokePath (valueArc, roundStroke (7.0f));
        g.setColour (fill.withAlpha (alpha));
        g.strokePath (valueArc, roundStroke (3.0f));
    }

    // The body shrinks by 20% of the size or 10 px, whichever is larger. Example: size 60 gives
    // 48; size 40 gives 30.
    const float diameter = size - juce::jmax (0.2f * size, 10.0f);
    const float left = cx - diameter * 0.5f;
    const float top = cy - diameter * 0.5f;
    g.setGradientFill (juce::ColourGradient (raised, left, top, panel, left, top + diameter, false));
    g.fillEllipse (left, top, diameter, diameter);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (left, top, diameter, diameter, 1.0f);

    // Subtracting a quarter turn aligns cos/sin, which are zero at 3 o'clock, with the arc angles,
    // which are zero at 12 o'clock. The pointer runs from 18% to 42% of the diameter, ending at
    // 84% of the body's radius.
    const float pointerAngle = angle - juce::MathConstants<float>::halfPi;
    const float dx = std::cos (pointerAngle) * diameter;
    const float dy = std::sin (pointerAngle) * diameter;
    g.setColour (text.withAlpha (alpha));
    g.drawLine (cx + dx * 0.18f, cy + dy * 0.18f, cx + dx * 0.42f, cy + dy * 0.42f, 2.2f);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label; only its font, centring and outline colour are changed
    // here.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (displayFont (13.5f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

juce::Slider::SliderLayout LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Only RotaryHorizontalVerticalDrag knobs get the custom layout; every other style keeps the
    // base layout.
    if (slider.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        return LookAndFeel_V4::getSliderLayout (slider);

    // Knobs carry their value box underneath, whatever text-box position they were given. A knob
    // without a text box (the output knob, whose value the top bar paints) keeps its whole area.
    const auto bounds = slider.getLocalBounds();
    // The value box is 20 px high, or the whole height if the slider is shorter. Example: a 100 px
    // knob gets an 80 px dial and a 20 px box.
    const int boxHeight = slider.getTextBoxPosition() == juce::Slider::NoTextBox ? 0 : juce::jmin (bounds.getHeight(), 20);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = bounds.withTrimmedBottom (boxHeight);
    // With NoTextBox, boxHeight is 0, so the text box is an empty strip at the bottom edge.
    layout.textBoxBounds = bounds.withTop (bounds.getBottom() - boxHeight);
    return layout;
}

//==============================================================================
void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    g.setColour ((isMouseOver ? textDim : textMuted).withAlpha (0.7f));

    const float right = static_cast<float> (w);
    const float bottom = static_cast<float> (h);
    for (int i = 1; i <= 3; ++i)
    {
        const float step = 4.0f * static_cast<float> (i);
        // The three diagonals sit 4, 8 and 12 px from the corner, each ending 2 px in from the
        // right and bottom edges.
        g.drawLine (right - step, bottom - 2.0f, right - 2.0f, bottom - step, 1.2f);
    }
}

//==============================================================================
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    juce::GlyphArrangement line;
    line.addLineOfText (textFont (13.0f), tipText, 0.0f, 0.0f);
    // The width is measured with the font drawTooltip uses, counting trailing whitespace, so the
    // box fits the single line of text.
    const auto textWidth = static_cast<int> (line.getBoundingBox (0, -1, true).getWidth());

    return tooltipBox (textWidth, screenPos, parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& tipText, int width, int height)
{
    g.setColour (control);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 6.0f);
    g.setColour (raised);
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (width) - 1.0f, static_cast<float> (height) - 1.0f, 6.0f, 1.0f);

    g.setColour (text);
    g.setFont (textFont (13.0f));
    // The text is inset 10 px horizontally and 6 px vertically, left-aligned and vertically
    // centred, with up to four lines if the box is too narrow.
    g.drawFittedText (tipText, juce::Rectangle<int> (10, 6, juce::jmax (width - 20, 0), juce::jmax (height - 12, 0)),
                      juce::Justification::centredLeft, 4, 0.0f);
}
} // namespace theme
} // namespace velqor
