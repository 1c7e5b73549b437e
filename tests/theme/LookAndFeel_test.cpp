/*
 * Paints theme::LookAndFeel drawing routines into small in-memory images and checks the results by
 * sampling pixel colours. Alongside these are pure geometry checks of tooltip and slider layouts,
 * and of the fonts and colours the look-and-feel hands out. The Knob and Toggle fixtures do all
 * their drawing in their constructors, with the accent colour replaced by a pure green mark. A
 * test can therefore tell a value fill from everything else with isMark alone. Colour checks allow
 * a few levels of tolerance for anti-aliasing and blending.
 */
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"
#include "theme/Palette.h"
#include "theme/TooltipBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace velqor
{
namespace
{
const juce::Colour markColour { 0xff00ff00 }; // a colour no palette entry comes near

bool isMark (juce::Colour c)
{
    // A loose match for the mark green, so anti-aliased edges and partial alpha still count: (30,
    // 220, 40) is a mark, (120, 220, 40) is not.
    return c.getGreen() > 200 && c.getRed() < 80 && c.getBlue() < 80;
}

// Largest channel values in the 3 x 3 pixels around a point, so that a thin stroke is found
// whichever way anti-aliasing spreads it.
juce::Colour brightestAround (const juce::Image& image, float x, float y)
{
    juce::uint8 r = 0, g = 0, b = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            // The 3 x 3 window is centred on the point with its coordinates truncated, so (50.7,
            // 6.2) scans x 49 to 51 and y 5 to 7.
            const auto c = image.getPixelAt (static_cast<int> (x) + dx, static_cast<int> (y) + dy);
            r = juce::jmax (r, c.getRed());
            g = juce::jmax (g, c.getGreen());
            b = juce::jmax (b, c.getBlue());
        }
    return juce::Colour (r, g, b);
}

void expectNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Each channel is checked on its own, so a failure shows which channel is off, with the actual
    // colour printed including alpha.
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true).toStdString();
}

//==============================================================================
// A knob drawn into a 100 x 100 image: centre (50, 50), arc radius 44, body diameter 73.6.
struct Knob
{
    static constexpr float centre = 50.0f;
    static constexpr float arcRadius = 44.0f;
    // The pointer is sampled at 0.3 of the body diameter, about 22.08 px from the centre.
    static constexpr float pointerRadius = 0.3f * 73.6f;

    // Sets the range and value without notification, then paints the knob at once on black. The
    // value is passed as a proportion of the range: 6 in -24..24 is 0.625.
    Knob (double minimum, double maximum, double value, bool enabled = true)
    {
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        slider.setEnabled (enabled);
        // The fill colour is the green mark, so any value arc is detectable with isMark.
        slider.setColour (juce::Slider::rotarySliderFillColourId, markColour);

        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        const auto rotary = slider.getRotaryParameters();
        lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, static_cast<float> (slider.valueToProportionOfLength (value)),
                                      rotary.startAngleRadians, rotary.endAngleRadians, slider);
    }

    // Angles in turns of pi, clockwise from twelve o'clock (the default knob runs from -0.8 to 0.8).
    juce::Colour at (float anglePi, float radius) const
    {
        const float a = anglePi * juce::MathConstants<float>::pi;
        // Clockwise from twelve o'clock, x grows with sin and y shrinks with cos: 0.5 at radius 44
        // samples (94, 50).
        return brightestAround (image, centre + radius * std::sin (a), centre - radius * std::cos (a));
    }

    juce::Colour onArc (float anglePi) const { return at (anglePi, arcRadius); }

    theme::LookAndFeel lookAndFeel;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Image image { juce::Image::ARGB, 100, 100, true };
};
} // namespace

TEST (RotaryKnob, BipolarRangeFillsOutwardsFromZero)
{
    {
        SCOPED_TRACE ("at 0: track and body, no value arc");
        // With a range around zero the value arc starts straight up, at zero, so a value of 0
        // shows no mark anywhere along the sweep.
        const Knob knob (-24.0, 24.0, 0.0);
        for (float angle = -0.8f; angle <= 0.8f; angle += 0.05f)
            EXPECT_FALSE (isMark (knob.onArc (angle))) << "angle " << angle;
        // At -0.5, nine o'clock, only the unfilled track shows, in the outline colour.
        expectNear (knob.onArc (-0.5f), theme::outline, 2);
        EXPECT_GT (knob.at (0.0f, Knob::pointerRadius).getRed(), 200); // pointer straight up
    }
    {
        SCOPED_TRACE ("at +6: clockwise of the top");
        const Knob knob (-24.0, 24.0, 6.0);
        // Proportion 0.625 of a sweep from -0.8 to 0.8 ends at 0.625 * 1.6 - 0.8 = 0.2. So 0.1
        // lies on the arc and 0.35 lies past its end.
        EXPECT_TRUE (isMark (knob.onArc (0.1f)));
        EXPECT_FALSE (isMark (knob.onArc (-0.1f)));
        EXPECT_FALSE (isMark (knob.onArc (0.35f)));
    }
    {
        SCOPED_TRACE ("at -6: anticlockwise of the top");
        const Knob knob (-24.0, 24.0, -6.0);
        EXPECT_TRUE (isMark (knob.onArc (-0.1f)));
        EXPECT_FALSE (isMark (knob.onArc (0.1f)));
        EXPECT_FALSE (isMark (knob.onArc (-0.35f)));
    }
}

TEST (RotaryKnob, RangeWithoutZeroFillsFromTheStart)
{
    // Zero is outside this range, so the fill starts at -0.8 and covers -0.7 and -0.1 but not 0.1.
    const Knob knob (20.0, 20000.0, 10010.0); // half way: the arc ends at the top
    EXPECT_TRUE (isMark (knob.onArc (-0.7f)));
    EXPECT_TRUE (isMark (knob.onArc (-0.1f)));
    EXPECT_FALSE (isMark (knob.onArc (0.1f)));
}

TEST (RotaryKnob, DisabledKnobIsDrawnAtQuarterAlpha)
{
    const Knob enabled (-24.0, 24.0, 6.0, true);
    const Knob disabled (-24.0, 24.0, 6.0, false);

    // Arc over glow over the track, on black: 0x32 * 0.75 * 0.9375 + 255 * (0.25 + 0.0625 * 0.75) = 111.
    EXPECT_EQ (enabled.onArc (0.1f).getGreen(), 255);
    EXPECT_NEAR (disabled.onArc (0.1f).getGreen(), 111, 8);

    // The pointer, half way along, over the body's gradient (red about 50 there).
    EXPECT_GT (enabled.at (0.2f, Knob::pointerRadius).getRed(), 220);
    // The enabled pointer's red at quarter alpha over a body red of about 50 gives about 0.75 * 50
    // + 0.25 * 233 = 95.75.
    EXPECT_NEAR (disabled.at (0.2f, Knob::pointerRadius).getRed(), 0.75 * 50 + 0.25 * 0xe9, 10);
}

//==============================================================================
namespace
{
// A 120 x 24 toggle painted once on the theme background, with the tick colour set to the mark. A
// test can then see that the on state uses that colour and the off state never does.
struct Toggle
{
    explicit Toggle (bool on)
    {
        button.setBounds (0, 0, 120, 24);
        button.setColour (juce::ToggleButton::tickColourId, markColour);
        button.setToggleState (on, juce::dontSendNotification);

        juce::Graphics g (image);
        g.fillAll (theme::background);
        // Neither highlighted nor pressed, so only the toggle state changes the picture.
        lookAndFeel.drawToggleButton (g, button, false, false);
    }

    juce::Colour pixel (int x, int y) const { return image.getPixelAt (x, y); }

    // The brightest red in the caption area, i.e. the caption colour where a glyph stem covers a pixel.
    int captionRed() const
    {
        // Columns from 22 and rows 2 to 21 leave out the dot, sampled at x 13, and the outer rows,
        // so only caption glyphs raise the maximum.
        int red = 0;
        for (int y = 2; y < 22; ++y)
            for (int x = 22; x < 112; ++x)
                red = juce::jmax (red, static_cast<int> (image.getPixelAt (x, y).getRed()));
        return red;
    }

    theme::LookAndFeel lookAndFeel;
    juce::ToggleButton button { "BYPASS" };
    juce::Image image { juce::Image::ARGB, 120, 24, true };
};
} // namespace

TEST (ToggleButton, OnUsesTheTickColour)
{
    const Toggle toggle (true);
    // Samples are taken inside the dot at (13, 12), inside the body past the caption at (100, 12),
    // and on the top edge where the outline lies at (60, 0).
    expectNear (toggle.pixel (13, 12), markColour, 2);                                           // dot
    expectNear (toggle.pixel (100, 12), theme::background.overlaidWith (markColour.withAlpha (0.16f)), 2); // fill
    // Expected as the background under a 0.08-alpha layer and then a 0.7-alpha layer of the tick
    // colour. The wider tolerance allows for edge anti-aliasing.
    expectNear (toggle.pixel (60, 0), theme::background.overlaidWith (markColour.withAlpha (0.08f))
                                          .overlaidWith (markColour.withAlpha (0.7f)), 4);        // outline
    EXPECT_NEAR (toggle.captionRed(), theme::text.getRed(), 12);
}

TEST (ToggleButton, OffIgnoresTheTickColour)
{
    const Toggle toggle (false);
    expectNear (toggle.pixel (13, 12), theme::control.overlaidWith (theme::textMuted.withAlpha (0.6f)), 2);
    expectNear (toggle.pixel (100, 12), theme::control, 1);
    expectNear (toggle.pixel (60, 0), theme::outline, 4);
    // The off caption is dimmed: its brightest red lies within 12 below textDim's red and never
    // above it.
    EXPECT_LE (toggle.captionRed(), theme::textDim.getRed());
    EXPECT_GT (toggle.captionRed(), theme::textDim.getRed() - 12);

    // ASSERT stops at the first mark pixel instead of reporting up to 2880 failures.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_FALSE (isMark (toggle.pixel (x, y))) << x << ", " << y;
}

//==============================================================================
TEST (Tooltip, BoxSizeFollowsTheTextWidthAndStaysInsideTheParent)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    struct Case
    {
        const char* name;
        int textWidth;
        juce::Point<int> mouse;
        juce::Rectangle<int> parent;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { "short tip below right of the mouse", 300,  { 100, 100 },  screen, { 112, 118, 324, 30 } },
        { "one pixel short of wrapping",        335,  { 100, 100 },  screen, { 112, 118, 359, 30 } },
        { "long tip wraps in the widest box",   336,  { 100, 100 },  screen, { 112, 118, 360, 52 } },
        { "very long tip",                      2000, { 100, 100 },  screen, { 112, 118, 360, 52 } },
        { "near the right edge moves left",     300,  { 1800, 100 }, screen, { 1596, 118, 324, 30 } },
        { "near the bottom moves up",           300,  { 100, 1070 }, screen, { 112, 1050, 324, 30 } },
        { "parent with an offset",              300,  { 1900, 40 },  { 1920, 0, 1280, 1024 }, { 1920, 58, 324, 30 } },
        { "parent narrower than the box",       300,  { 50, 10 },    { 0, 0, 200, 20 }, { 0, 0, 200, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (theme::tooltipBox (c.textWidth, c.mouse, c.parent), c.expected) << c.name;
}

TEST (Tooltip, LookAndFeelMeasuresTheTipText)
{
    theme::LookAndFeel lookAndFeel;
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);

    const auto shortTip = lookAndFeel.getTooltipBounds ("Gain", { 100, 100 }, screen);
    EXPECT_EQ (shortTip.getPosition(), juce::Point<int> (112, 118));
    EXPECT_EQ (shortTip.getHeight(), 30);
    // "Gain" measured in the theme's font fits one line, between 15 and 45 px of text plus the 24
    // px of padding.
    EXPECT_GT (shortTip.getWidth(), 24 + 15);
    EXPECT_LT (shortTip.getWidth(), 24 + 45);

    // This text needs the widest box, so it wraps to two lines.
    const auto longTip = lookAndFeel.getTooltipBounds ("Double-click the graph to add a band, drag a node to move it, "
                                                       "use the wheel to change its width",
                                                       { 100, 100 }, screen);
    EXPECT_EQ (longTip.getWidth(), 360);
    EXPECT_EQ (longTip.getHeight(), 52);
}

//==============================================================================
TEST (SliderLayout, RotaryKnobsCarryTheirValueBoxUnderneath)
{
    theme::LookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxAbove);
    // Although TextBoxAbove and 40 x 30 are requested, the layout puts a 20 px box under the knob
    // at full width.
    slider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 40, 30);

    // At every height the knob keeps height - 20: 64 gives a 70 x 44 knob with the box at y 44.
    for (const int height : { 21, 64, 300 })
    {
        slider.setSize (70, height);
        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 70, height - 20)) << "height " << height;
        EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, height - 20, 70, 20)) << "height " << height;
    }

    // When the slider is shorter than the 20 px box, the box takes the whole height and the knob
    // area is empty.
    slider.setSize (70, 15);
    const auto flat = lookAndFeel.getSliderLayout (slider);
    EXPECT_TRUE (flat.sliderBounds.isEmpty());
    EXPECT_EQ (flat.textBoxBounds, juce::Rectangle<int> (0, 0, 70, 15));
}

TEST (SliderLayout, KnobWithoutTextBoxKeepsItsWholeArea)
{
    theme::LookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (44, 48);

    const auto layout = lookAndFeel.getSliderLayout (slider);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 44, 48));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());
}

TEST (SliderLayout, OtherStylesKeepTheFrameworkLayout)
{
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 framework;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setSize (200, 24);

    const auto ours = lookAndFeel.getSliderLayout (slider);
    // This linear style must match LookAndFeel_V4's layout exactly, so the rotary layout rules do
    // not reach it.
    const auto base = framework.getSliderLayout (slider);
    EXPECT_EQ (ours.sliderBounds, base.sliderBounds);
    EXPECT_EQ (ours.textBoxBounds, base.textBoxBounds);
}

TEST (SliderLayout, ValueBoxUsesTheDisplayFont)
{
    theme::LookAndFeel lookAndFeel;
    juce::Slider slider;
    // The returned Label is owned here and deleted at the end of the test.
    const std::unique_ptr<juce::Label> label (lookAndFeel.createSliderTextBox (slider));

    EXPECT_EQ (label->getFont().getTypefacePtr().get(), theme::getEmbeddedFonts().spaceGroteskMedium.get());
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 13.5f);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
}

//==============================================================================
TEST (TextButton, FontIsSemiBoldScaledWithTheButtonUpToACap)
{
    theme::LookAndFeel lookAndFeel;
    juce::TextButton button ("REMOVE");
    // The font height is 0.42 of the button height up to a cap: 20 gives 8.4 and 30 gives 12.6,
    // while 58 would give 24.36 but yields 13.
    const std::pair<int, float> cases[] { { 20, 8.4f }, { 30, 12.6f }, { 58, 13.0f } };

    for (const auto& [buttonHeight, fontHeight] : cases)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, buttonHeight);
        EXPECT_NEAR (font.getHeight(), fontHeight, 1.0e-4f) << "button height " << buttonHeight;
        EXPECT_EQ (font.getTypefacePtr().get(), theme::getEmbeddedFonts().interSemiBold.get());
    }
}

TEST (LookAndFeelColours, DerivedColoursAndDefaultTypeface)
{
    theme::LookAndFeel lookAndFeel;
    // Exact ARGB values pin the derived colours. The slider and text editor selection highlights
    // must be the same colour.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff3f444bu);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxHighlightColourId).getARGB(), 0x66e0673fu);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x66e0673fu);

    // Text without a font of its own (labels, text editors) comes out in Inter Regular.
    const auto typeface = lookAndFeel.getTypefaceForFont (juce::Font (13.0f));
    EXPECT_EQ (typeface->getName(), "Inter");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}
} // namespace velqor
