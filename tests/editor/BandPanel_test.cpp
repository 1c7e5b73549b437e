#include "editor/EQEditor.h"
#include "editor/EditorLayout.h"
#include "editor/support/EditorInput.h"
#include "editor/support/HostLog.h"
#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"
#include "theme/Palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velqor
{
namespace
{
// A processor with its editor open at the default size.
struct Rig
{
    EQProcessor processor;
    std::unique_ptr<EQEditor> editor { dynamic_cast<EQEditor*> (processor.createEditor()) };
    BandPanel& panel = editor->bandPanel();

    float param (int band, BandParam suffix) const
    {
        return processor.parameterState().getRawParameterValue (bandParameterId (band, suffix))->load();
    }

    int addBand (FilterShape shape)
    {
        const int band = processor.addBand (shape, 1000.0, 0.0, 1.0);
        editor->refreshFromProcessor();
        return band;
    }
};

// What a mouse click on a button does: a toggle flips first, then the handler runs.
void click (juce::Button& button)
{
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
    button.onClick();
}

juce::String shownText (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->getText();
    return {};
}

std::vector<juce::Component*> filterControls (BandPanel& panel)
{
    return { &panel.shapeBox, &panel.slopeBox, &panel.placeBox, &panel.freqSlider, &panel.gainSlider,
             &panel.qSlider, &panel.onButton, &panel.soloButton, &panel.removeButton };
}

std::vector<juce::Component*> dynamicControls (BandPanel& panel)
{
    return { &panel.dynamicButton, &panel.detectorBox, &panel.thresholdSlider, &panel.rangeSlider, &panel.attackSlider, &panel.releaseSlider };
}

std::vector<juce::Component*> bandControls (BandPanel& panel)
{
    auto controls = filterControls (panel);
    for (auto* control : dynamicControls (panel))
        controls.push_back (control);
    return controls;
}

// A control's tooltip names it in a failure.
std::string nameOf (juce::Component* control)
{
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (control);
    return client != nullptr ? client->getTooltip().toStdString() : std::string();
}

juce::Image paintPanel (BandPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    return image;
}
} // namespace

//==============================================================================
TEST (BandPanel, PlusAddsBellsInTheFirstFreeSlotsAndSelectsEach)
{
    Rig rig;
    for (auto* control : bandControls (rig.panel))
        EXPECT_FALSE (control->isVisible());
    EXPECT_TRUE (rig.panel.addButton.isVisible());

    for (int expected = 0; expected < 3; ++expected)
    {
        click (rig.panel.addButton);
        EXPECT_EQ (rig.editor->model().selectedBand(), expected);
        EXPECT_TRUE (rig.editor->model().bands()[static_cast<size_t> (expected)].used) << "shown before the next tick";
        EXPECT_EQ (rig.param (expected, BandParam::type), 0.0f);
        EXPECT_NEAR (rig.param (expected, BandParam::freq), 1000.0f, 0.01f);
        EXPECT_EQ (rig.param (expected, BandParam::gain), 0.0f);
        EXPECT_NEAR (rig.param (expected, BandParam::q), 1.0f, 1e-6f);
        EXPECT_NEAR (rig.panel.freqSlider.getValue(), 1000.0, 0.01) << "knobs bound to the new band";
    }
    for (auto* control : bandControls (rig.panel))
        EXPECT_TRUE (control->isVisible());

    // Band 2 removed elsewhere: the next "+" fills that hole.
    rig.processor.removeBand (1);
    rig.editor->refreshFromProcessor();
    click (rig.panel.addButton);
    EXPECT_EQ (rig.editor->model().selectedBand(), 1);

    for (int i = 0; i < 9; ++i)
        click (rig.panel.addButton);
    rig.editor->model().selectBand (4);
    const auto before = rig.processor.getBandSettings();

    click (rig.panel.addButton);
    EXPECT_EQ (rig.editor->model().selectedBand(), 4);
    const auto after = rig.processor.getBandSettings();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i].freq, before[i].freq);
}

TEST (BandPanel, GridClicksSelectUsedBandsOnly)
{
    Rig rig;
    rig.addBand (FilterShape::Bell);   // band 1
    rig.processor.setBandParameter (7, BandParam::used, 1.0f);  // band 8, second row
    rig.editor->refreshFromProcessor();

    // Hit squares are 32 px from 3 px above and left of each slot; right and bottom edges are outside.
    const struct { float x, y; int selected; } cases[] {
        { 30.0f, 50.0f, 0 },
        { 17.0f, 37.0f, 0 },     // top-left corner of band 1's square
        { 16.9f, 50.0f, -1 },    // just left of the grid
        { 48.9f, 50.0f, 0 },
        { 49.0f, 50.0f, -1 },    // band 2's square: not in use
        { 60.0f, 80.0f, 7 },     // band 8
        { 60.0f, 68.9f, -1 },    // band 2's square again, just above band 8's
        { 300.0f, 50.0f, -1 },
    };
    for (const auto& c : cases)
    {
        rig.editor->model().selectBand (-1);
        rig.panel.mouseDown (mouseAt (rig.panel, { c.x, c.y }));
        EXPECT_EQ (rig.editor->model().selectedBand(), c.selected) << c.x << ", " << c.y;
    }
}

TEST (BandPanel, ShapeEnablesGainAndSlopeWithinOneTick)
{
    Rig rig;
    const int band = rig.addBand (FilterShape::LowCut);
    rig.editor->model().selectBand (band);
    EXPECT_TRUE (rig.panel.slopeBox.isEnabled());
    EXPECT_FALSE (rig.panel.gainSlider.isEnabled());
    EXPECT_EQ (rig.panel.slopeBox.getSelectedId(), 4) << "24 dB/oct, item ID = choice + 1";

    rig.panel.shapeBox.setSelectedId (1, juce::sendNotificationSync);  // Bell, as a user picks it
    EXPECT_EQ (rig.param (band, BandParam::type), 0.0f);
    rig.editor->refreshFromProcessor();
    EXPECT_FALSE (rig.panel.slopeBox.isEnabled());
    EXPECT_TRUE (rig.panel.gainSlider.isEnabled());

    // From elsewhere (the host, the graph's menu): a Notch has neither gain nor slope.
    rig.processor.setBandParameter (band, BandParam::type, static_cast<float> (FilterShape::Notch));
    rig.editor->refreshFromProcessor();
    EXPECT_FALSE (rig.panel.slopeBox.isEnabled());
    EXPECT_FALSE (rig.panel.gainSlider.isEnabled());
    EXPECT_TRUE (rig.panel.freqSlider.isEnabled());
    EXPECT_TRUE (rig.panel.qSlider.isEnabled());
    EXPECT_EQ (rig.panel.shapeBox.getSelectedId(), 6);
}

TEST (BandPanel, TypedValuesAndChoicesReachTheBandAndShowInOurFormat)
{
    Rig rig;
    rig.addBand (FilterShape::Bell);
    const int band = rig.addBand (FilterShape::Bell);
    // Bound to another band first, so the texts are those installed again after rebinding.
    rig.editor->model().selectBand (0);
    rig.editor->model().selectBand (band);

    auto& panel = rig.panel;
    const struct { juce::Slider& knob; BandParam suffix; juce::String typed; float value; const char* shown; } cases[] {
        { panel.freqSlider, BandParam::freq, "2.5k", 2500.0f, "2.50 kHz" },
        { panel.freqSlider, BandParam::freq, "440", 440.0f, "440 Hz" },
        { panel.freqSlider, BandParam::freq, "2.5K", 2500.0f, "2.50 kHz" },
        { panel.freqSlider, BandParam::freq, "250 hz", 250.0f, "250 Hz" },
        { panel.freqSlider, BandParam::freq, "-3", 20.0f, "20.0 Hz" },
        { panel.freqSlider, BandParam::freq, "999.6", 999.6f, "1.00 kHz" },
        { panel.freqSlider, BandParam::freq, "", 999.6f, "1.00 kHz" },          // no number: unchanged
        { panel.freqSlider, BandParam::freq, "nan", 999.6f, "1.00 kHz" },
        { panel.freqSlider, BandParam::freq, "inf", 999.6f, "1.00 kHz" },
        { panel.freqSlider, BandParam::freq, juce::String::repeatedString ("7", 1000), 20000.0f, "20.0 kHz" },
        { panel.gainSlider, BandParam::gain, "-3.5 dB", -3.5f, "-3.50 dB" },
        { panel.gainSlider, BandParam::gain, "+3", 3.0f, "+3.00 dB" },
        { panel.gainSlider, BandParam::gain, juce::String::charToString (0x2212) + "6", -6.0f, "-6.00 dB" },
        { panel.gainSlider, BandParam::gain, "0.001", 0.0f, "0.00 dB" },
        { panel.gainSlider, BandParam::gain, "dB", 0.0f, "0.00 dB" },
        { panel.gainSlider, BandParam::gain, "1e999", 24.0f, "+24.00 dB" },
        { panel.qSlider, BandParam::q, "-2", 2.0f, "2.00" },
        { panel.qSlider, BandParam::q, "", 2.0f, "2.00" },
        { panel.qSlider, BandParam::q, "0", 0.1f, "0.10" },
        { panel.thresholdSlider, BandParam::threshold, "-42.5", -42.5f, "-42.5 dB" },
        { panel.thresholdSlider, BandParam::threshold, "18 dB", -18.0f, "-18.0 dB" },   // every threshold is below 0 dB
        { panel.thresholdSlider, BandParam::threshold, "-200", -80.0f, "-80.0 dB" },
        { panel.thresholdSlider, BandParam::threshold, "dB", -80.0f, "-80.0 dB" },
        { panel.rangeSlider, BandParam::range, "-9", -9.0f, "-9.0 dB" },
        { panel.rangeSlider, BandParam::range, "+4.5", 4.5f, "+4.5 dB" },
        { panel.rangeSlider, BandParam::range, "99", 24.0f, "+24.0 dB" },
        { panel.attackSlider, BandParam::attack, "2.5", 2.5f, "2.50 ms" },
        { panel.attackSlider, BandParam::attack, "1 s", 500.0f, "500 ms" },
        { panel.attackSlider, BandParam::attack, "0", 0.5f, "0.50 ms" },
        { panel.releaseSlider, BandParam::release, "1.2 s", 1200.0f, "1200 ms" },
        { panel.releaseSlider, BandParam::release, "80 ms", 80.0f, "80.0 ms" },
        { panel.releaseSlider, BandParam::release, "", 80.0f, "80.0 ms" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (bandParameterId (0, c.suffix) + " \"" + c.typed.substring (0, 20) + "\"");
        type (c.knob, c.typed);
        EXPECT_NEAR (rig.param (band, c.suffix), c.value, 0.01f);
        EXPECT_EQ (shownText (c.knob).toStdString(), c.shown);
    }

    // The dynamic part's switch and detector choice.
    panel.dynamicButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig.param (band, BandParam::dynamic), 1.0f);
    ASSERT_EQ (panel.detectorBox.getNumItems(), 3);
    EXPECT_EQ (panel.detectorBox.getItemText (1), "Whole input");
    panel.detectorBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.param (band, BandParam::detector), 2.0f) << "Side-chain";

    const auto untouched = rig.processor.getBandSettings()[0];
    EXPECT_NEAR (untouched.freq, 1000.0, 0.01);
    EXPECT_EQ (untouched.gain, 0.0);
    EXPECT_NEAR (untouched.q, 1.0, 1e-6);
    EXPECT_TRUE (untouched.dynamic == DynamicSettings {});
}

// Cuts, Notch and Band Pass have no gain to move: their dynamic controls show greyed and cannot be
// edited, and the values stay for a shape that has a gain again.
TEST (BandPanel, DynamicControlsAreInactiveOnShapesWithoutAGainAndKeepTheirValues)
{
    Rig rig;
    const int band = rig.addBand (FilterShape::Bell);
    rig.editor->model().selectBand (band);
    rig.panel.dynamicButton.setToggleState (true, juce::sendNotificationSync);
    type (rig.panel.thresholdSlider, "-40");

    for (int shape = 0; shape < kNumShapes; ++shape)
    {
        SCOPED_TRACE (rig.panel.shapeBox.getItemText (shape));
        rig.processor.setBandParameter (band, BandParam::type, static_cast<float> (shape));
        rig.editor->refreshFromProcessor();
        const bool usable = shapeUsesGain (static_cast<FilterShape> (shape));
        for (auto* control : dynamicControls (rig.panel))
        {
            EXPECT_TRUE (control->isVisible());
            EXPECT_EQ (control->isEnabled(), usable) << nameOf (control);
        }
        EXPECT_EQ (rig.param (band, BandParam::dynamic), 1.0f);
        EXPECT_EQ (rig.param (band, BandParam::threshold), -40.0f);
        EXPECT_EQ (shownText (rig.panel.thresholdSlider), "-40.0 dB");
        EXPECT_EQ (rig.panel.dynamicButton.getToggleState(), true);
    }
}

// Narrower than the two sections side by side, the panel shows one at a time, chosen with its tabs;
// the choice holds from band to band, and a wider window shows both again.
TEST (BandPanel, WhereBothSectionsDoNotFitTheyTakeTurns)
{
    Rig rig;
    rig.addBand (FilterShape::Bell);
    rig.addBand (FilterShape::Bell);
    rig.editor->setSize (layout::kMinWidth, layout::kMinHeight);
    rig.editor->model().selectBand (1);
    auto& panel = rig.panel;
    const auto shown = [] (const std::vector<juce::Component*>& controls, bool expected)
    {
        for (auto* control : controls)
            EXPECT_EQ (control->isVisible(), expected) << nameOf (control);
    };

    EXPECT_TRUE (panel.controlLayout().paged);
    EXPECT_TRUE (panel.filterTab.isVisible() && panel.dynamicTab.isVisible());
    shown (filterControls (panel), true);
    shown (dynamicControls (panel), false);

    click (panel.dynamicTab);
    shown (filterControls (panel), false);
    shown (dynamicControls (panel), true);
    EXPECT_TRUE (panel.dynamicTab.getToggleState());
    EXPECT_FALSE (panel.filterTab.getToggleState());

    rig.editor->model().selectBand (0);
    shown (dynamicControls (panel), true);
    for (auto* control : dynamicControls (panel))
        EXPECT_TRUE (panel.getLocalBounds().contains (control->getBounds())) << nameOf (control);

    rig.editor->model().selectBand (-1);
    shown (bandControls (panel), false);
    EXPECT_FALSE (panel.dynamicTab.isVisible());

    rig.editor->model().selectBand (1);
    rig.editor->setSize (layout::kDefaultWidth, layout::kDefaultHeight);
    EXPECT_FALSE (panel.controlLayout().paged);
    shown (bandControls (panel), true);
    EXPECT_FALSE (panel.filterTab.isVisible() || panel.dynamicTab.isVisible());
}

// The meter shows what the selected band's detector hears: loud noise over a low threshold fills
// it past the threshold's mark in the band's colour; a band that is not dynamic shows no level.
TEST (BandPanel, TheMeterShowsTheDetectedLevelAgainstTheThreshold)
{
    Rig rig;
    rig.processor.prepareToPlay (48000.0, 512);
    const int band = rig.addBand (FilterShape::Bell);
    rig.processor.setBandParameter (band, BandParam::threshold, -60.0f);
    rig.editor->model().selectBand (band);
    rig.editor->refreshFromProcessor();

    juce::Random random (7);
    juce::MidiBuffer midi;
    const auto play = [&]
    {
        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
            rig.processor.processBlock (buffer, midi);
        }
    };
    const auto meter = rig.panel.meterBounds();
    const auto pastThreshold = [&] (const juce::Image& image)
    {
        // Half way between the threshold's mark (-60 dB, a quarter along) and the middle (-40 dB).
        const int x = meter.getX() + meter.getWidth() * 3 / 8;
        return image.getPixelAt (x, meter.getBottom() - 6);
    };

    play();
    EXPECT_FALSE (rig.panel.refreshMeter()) << "not dynamic: nothing to read";
    EXPECT_NE (pastThreshold (paintPanel (rig.panel)), theme::bandColour (band));

    rig.processor.setBandParameter (band, BandParam::dynamic, 1.0f);
    rig.editor->refreshFromProcessor();
    play();
    EXPECT_TRUE (rig.panel.refreshMeter());
    EXPECT_EQ (pastThreshold (paintPanel (rig.panel)), theme::bandColour (band));
    EXPECT_FALSE (rig.panel.refreshMeter()) << "nothing new since";
}

TEST (BandPanel, DoubleClickReturnsToTheBandsOwnDefaults)
{
    Rig rig;
    click (rig.panel.addButton);   // band 1: a Bell at 1 kHz, Q 1, whose default frequency is 39.16 Hz
    rig.processor.setBandParameter (0, BandParam::gain, 5.0f);

    auto& panel = rig.panel;
    const struct { juce::Slider& knob; BandParam suffix; float value; } cases[] {
        { panel.freqSlider, BandParam::freq, 39.16f }, { panel.gainSlider, BandParam::gain, 0.0f }, { panel.qSlider, BandParam::q, 0.707f },
    };
    for (const auto& c : cases)
    {
        c.knob.mouseDoubleClick (mouseAt (c.knob, c.knob.getLocalBounds().getCentre().toFloat(), {}, 2));
        EXPECT_NEAR (rig.param (0, c.suffix), c.value, 0.005f) << bandParameterId (0, c.suffix);
    }
}

TEST (BandPanel, ShiftDragIsTenTimesFiner)
{
    Rig rig;
    click (rig.panel.addButton);
    auto& knob = rig.panel.freqSlider;
    const auto start = knob.getLocalBounds().getCentre().toFloat();
    const auto at = [&] (float up, juce::ModifierKeys mods = {}) { return mouseAt (knob, start.translated (0.0f, -up), mods); };
    const auto proportion = [&] { return knob.valueToProportionOfLength (rig.param (0, BandParam::freq)); };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    const auto p0 = proportion();
    knob.mouseDown (at (0.0f, plain));
    knob.mouseDrag (at (30.0f, plain));
    EXPECT_NEAR (proportion() - p0, 0.1, 1e-4) << "30 of 300 px";

    // Shift pressed in the middle of the drag: no jump, then a tenth of the movement.
    knob.mouseDrag (at (30.0f, shift));
    EXPECT_NEAR (proportion() - p0, 0.1, 1e-4);
    knob.mouseDrag (at (60.0f, shift));
    EXPECT_NEAR (proportion() - p0, 0.11, 1e-4);

    // And released again: full speed from where the value is.
    knob.mouseDrag (at (90.0f, plain));
    EXPECT_NEAR (proportion() - p0, 0.21, 1e-4);
    knob.mouseUp (at (90.0f, plain));
}

TEST (BandPanel, SoloEndsWithTheSelectionOrARemoval)
{
    Rig rig;
    for (int i = 0; i < 3; ++i)
        click (rig.panel.addButton);

    rig.editor->model().selectBand (1);
    click (rig.panel.soloButton);
    EXPECT_EQ (rig.processor.getSoloBand(), 1);
    click (rig.panel.soloButton);
    EXPECT_EQ (rig.processor.getSoloBand(), -1);
    click (rig.panel.soloButton);

    rig.panel.mouseDown (mouseAt (rig.panel, BandPanel::slotBounds (2).getCentre().toFloat()));
    EXPECT_EQ (rig.editor->model().selectedBand(), 2);
    EXPECT_EQ (rig.processor.getSoloBand(), -1);
    EXPECT_FALSE (rig.panel.soloButton.getToggleState());

    // Band 1 soloed from the graph's menu while band 3 stays selected; removing band 3 ends it.
    rig.processor.setSoloBand (0);
    rig.editor->refreshFromProcessor();
    click (rig.panel.removeButton);
    EXPECT_EQ (rig.processor.getSoloBand(), -1);
    EXPECT_EQ (rig.editor->model().selectedBand(), -1);
    EXPECT_EQ (rig.param (2, BandParam::used), 0.0f);
    EXPECT_EQ (rig.param (0, BandParam::used), 1.0f);
    for (auto* control : bandControls (rig.panel))
        EXPECT_FALSE (control->isVisible());

    // The knobs are no longer bound: moving one edits no band.
    rig.panel.freqSlider.setValue (5000.0);
    for (int band = 0; band < 3; ++band)
        EXPECT_NEAR (rig.param (band, BandParam::freq), 1000.0f, 0.01f);
}

// A knob's drag is one host gesture, closed however the drag ends: by the mouse, or by the knob
// losing its band or its window in the middle of it.
TEST (BandPanel, AKnobDragsGestureEndsWhenTheDragIsCutShort)
{
    enum class Cut { release, deleteKey, backspaceKey, escapeKey, hostRemovesTheBand, editorCloses };
    const Cut cuts[] { Cut::release, Cut::deleteKey, Cut::backspaceKey, Cut::escapeKey, Cut::hostRemovesTheBand, Cut::editorCloses };

    for (const auto cut : cuts)
    {
        for (const int knobIndex : { 0, 1, 2, 3, 4 })
        {
            SCOPED_TRACE (testing::Message() << "cut " << static_cast<int> (cut) << ", knob " << knobIndex);
            Rig rig;
            click (rig.panel.addButton);
            juce::Slider* const knobs[] { &rig.panel.freqSlider, &rig.panel.gainSlider, &rig.panel.qSlider, &rig.panel.releaseSlider,
                                          &rig.editor->topBar().outputKnob };
            auto& knob = *knobs[knobIndex];
            if (knobIndex == 4 && cut != Cut::release && cut != Cut::editorCloses)
                continue; // the output knob is bound for the editor's life

            HostLog log (rig.processor);
            const auto start = knob.getLocalBounds().getCentre().toFloat();
            const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
            knob.mouseDown (mouseAt (knob, start, held));
            knob.mouseDrag (mouseAt (knob, start.translated (0.0f, -20.0f), held));
            knob.mouseDrag (mouseAt (knob, start.translated (0.0f, -40.0f), held));
            EXPECT_EQ (log.openGestures(), 1);

            switch (cut)
            {
                case Cut::deleteKey: rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); break;
                case Cut::backspaceKey: rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)); break;
                case Cut::escapeKey: rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
                case Cut::hostRemovesTheBand:
                    rig.processor.setBandParameter (0, BandParam::used, 0.0f);
                    rig.editor->refreshFromProcessor();
                    break;
                case Cut::editorCloses: rig.editor.reset(); break;
                case Cut::release: break;
            }

            // The mouse goes on and is released over a knob that may belong to nothing now.
            if (rig.editor != nullptr)
            {
                knob.mouseDrag (mouseAt (knob, start.translated (0.0f, -60.0f), held));
                knob.mouseUp (mouseAt (knob, start.translated (0.0f, -60.0f)));
            }
            log.expectClean();
        }
    }
}

TEST (BandPanel, MouseHintsNeedRoomRightOfTheControls)
{
    Rig rig;
    click (rig.panel.addButton);

    // From 1474 px on every control has its full size, the last knob's right edge at 1458; the
    // hints' separator stands 18 px right of it and needs 274 px more.
    const struct { int width; bool shown; } cases[] { { 1120, false }, { 1731, false }, { 1732, true }, { 2400, true } };
    for (const auto& c : cases)
    {
        rig.editor->setSize (c.width, 700);
        ASSERT_EQ (rig.panel.getWidth(), c.width);
        EXPECT_EQ (paintPanel (rig.panel).getPixelAt (1476, 70) == theme::outline, c.shown) << c.width;
    }
}
} // namespace velqor
