#include "editor/EQEditor.h"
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

std::vector<juce::Component*> bandControls (BandPanel& panel)
{
    return { &panel.shapeBox, &panel.slopeBox, &panel.placeBox, &panel.freqSlider, &panel.gainSlider,
             &panel.qSlider, &panel.onButton, &panel.soloButton, &panel.removeButton };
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

TEST (BandPanel, TypedValuesReachTheBandAndShowInOurFormat)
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
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (bandParameterId (0, c.suffix) + " \"" + c.typed.substring (0, 20) + "\"");
        type (c.knob, c.typed);
        EXPECT_NEAR (rig.param (band, c.suffix), c.value, 0.01f);
        EXPECT_EQ (shownText (c.knob).toStdString(), c.shown);
    }

    const auto untouched = rig.processor.getBandSettings()[0];
    EXPECT_NEAR (untouched.freq, 1000.0, 0.01);
    EXPECT_EQ (untouched.gain, 0.0);
    EXPECT_NEAR (untouched.q, 1.0, 1e-6);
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
        for (const int knobIndex : { 0, 1, 2, 3 })
        {
            SCOPED_TRACE (testing::Message() << "cut " << static_cast<int> (cut) << ", knob " << knobIndex);
            Rig rig;
            click (rig.panel.addButton);
            juce::Slider* const knobs[] { &rig.panel.freqSlider, &rig.panel.gainSlider, &rig.panel.qSlider, &rig.editor->topBar().outputKnob };
            auto& knob = *knobs[knobIndex];
            if (knobIndex == 3 && cut != Cut::release && cut != Cut::editorCloses)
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

TEST (BandPanel, MouseHintsNeedRoomRightOfTheButtons)
{
    Rig rig;
    click (rig.panel.addButton);

    // The hints' separator stands 18 px right of the REMOVE button (right edge 892).
    const struct { int width; bool shown; } cases[] { { 1120, false }, { 1165, false }, { 1166, true }, { 2400, true } };
    for (const auto& c : cases)
    {
        rig.editor->setSize (c.width, 700);
        ASSERT_EQ (rig.panel.getWidth(), c.width);
        juce::Image image (juce::Image::ARGB, rig.panel.getWidth(), rig.panel.getHeight(), true);
        juce::Graphics g (image);
        rig.panel.paintEntireComponent (g, false);
        EXPECT_EQ (image.getPixelAt (910, 70) == theme::outline, c.shown) << c.width;
    }
}
} // namespace velqor
