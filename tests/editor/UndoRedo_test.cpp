// Undo and redo in the window: every kind of edit is one step that puts every value back through
// the parameters, each changed value in one host gesture; what the host does is not recorded.

#include "editor/BandMenu.h"
#include "editor/EQEditor.h"
#include "editor/PresetMenus.h"
#include "editor/support/EditorInput.h"
#include "editor/support/HostLog.h"
#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"
#include "processor/support/StateBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace velqor
{
namespace
{
constexpr int kVocalClarity = 14; // the program: six bands in use, band 3 (index 2) a Bell

// Members are built in declaration order: the processor, then the editor on it, then references
// taken from that editor. The editor is a unique_ptr so a test can destroy it and open another on
// the same processor.
struct Rig
{
    Rig()
    {
        // The program is set before refreshFromProcessor so the editor shows its bands before any
        // edit is made.
        processor.setCurrentProgram (kVocalClarity);
        editor->refreshFromProcessor();
    }

    EQProcessor processor;
    std::unique_ptr<EQEditor> editor = std::make_unique<EQEditor> (processor);
    // These references point into the editor built here; after rig.editor.reset() only the
    // processor is used, as TheHistoryOutlivesAClosedWindow does with a new editor.
    EditorModel& model = editor->model();
    GraphView& graph = editor->graph();
    BandPanel& panel = editor->bandPanel();
    TopBar& bar = editor->topBar();

    // Screen position of a band's node on the graph, by band index.
    juce::Point<float> node (int band) const { return graph.nodePosition (band); }
    juce::Point<float> centreOf (juce::Component& c) const { return c.getLocalBounds().getCentre().toFloat(); }

    void select (int band)
    {
        // Refreshing after the selection lets the band panel show the selected band; -1 is passed
        // for no selection.
        model.selectBand (band);
        editor->refreshFromProcessor();
    }
};

// Every value as the parameters hold it and the audio thread reads it, and the preset and
// comparison: all an edit may change.
struct Snapshot
{
    // values maps each parameter ID to a pair; the tests below read .first as the held value.
    explicit Snapshot (EQProcessor& p) : values (heldAndReadValues (p)), program (p.getProgramState()) {}
    // Both the parameter values and the program state must match for two snapshots to be equal.
    bool operator== (const Snapshot& other) const { return values == other.values && program == other.program; }

    std::map<juce::String, std::pair<float, float>> values;
    ProgramState program;
};

// Each value that differs between the two got exactly one host gesture and the others none, but
// for the in-use switch of a band whose shape, slope or placement changed: it goes off and on.
void expectOneGesturePerChangedValue (const HostLog& log, EQProcessor& processor, const Snapshot& from, const Snapshot& to)
{
    // at() throws for an ID missing from either snapshot, so every parameter must appear in both.
    const auto differs = [&] (const juce::String& id) { return from.values.at (id) != to.values.at (id); };
    for (auto* p : processor.getParameters())
    {
        // A reference dynamic_cast throws std::bad_cast for a parameter that is not a
        // RangedAudioParameter.
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*p).paramID;
        const auto found = log.begins.find (p->getParameterIndex());
        // A parameter that is missing from the log had no gesture begun.
        const int begins = found != log.begins.end() ? found->second : 0;
        // True only for a band's in-use switch when that band's type, slope or placement differs
        // between the snapshots.
        bool reshapedBandSwitch = false;
        for (int b = 0; b < kNumBands; ++b)
            reshapedBandSwitch = reshapedBandSwitch
                              || (id == bandParameterId (b, BandParam::used)
                                  && (differs (bandParameterId (b, BandParam::type)) || differs (bandParameterId (b, BandParam::slope))
                                      || differs (bandParameterId (b, BandParam::place))));

        // A changed value is checked first, so an in-use switch that itself changed still needs
        // exactly one gesture; the off-and-on allowance applies only to unchanged switches.
        if (differs (id))
            EXPECT_EQ (begins, 1) << id;
        else if (reshapedBandSwitch)
            EXPECT_TRUE (begins == 0 || begins == 2) << id << ": " << begins;
        else
            EXPECT_EQ (begins, 0) << id;
    }
    log.expectClean();
}
} // namespace

TEST (UndoRedo, EachKindOfEditIsOneStepPutBackAndMadeAgainExactly)
{
    // The press carries the left button and Alt; the release carries Alt alone.
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    struct Case
    {
        const char* name;
        std::function<void (Rig&)> edit;
    };
    const Case cases[] {
        { "node drag", [] (Rig& r) { drag (r.graph, r.node (2), r.node (2) + juce::Point<float> (60.0f, -40.0f)); } },
        { "width handle drag",
          [] (Rig& r)
          {
              r.select (2);
              // The width handle is found on the node's own row, at the x that widthHandleX gives
              // for band index 2 and side 1.
              const juce::Point<float> handle (r.graph.widthHandleX (2, 1), r.node (2).y);
              drag (r.graph, handle, handle + juce::Point<float> (45.0f, 0.0f));
          } },
        { "a run of wheel turns over a node",
          [] (Rig& r)
          {
              for (int i = 0; i < 4; ++i)
                  turnWheel (r.graph, r.node (2), 0.25f);
          } },
        { "a run of wheel turns over a knob",
          [] (Rig& r)
          {
              r.select (2);
              const auto start = juce::Time::getCurrentTime();
              // Timestamps 1 ms apart from one start make four turns that follow one another
              // closely; the case needs them to be recorded as one step.
              for (int i = 0; i < 4; ++i)
                  turnWheel (r.panel.qSlider, r.centreOf (r.panel.qSlider), 0.25f, {}, start + juce::RelativeTime::milliseconds (i));
          } },
        { "knob drag",
          [] (Rig& r)
          {
              r.select (2);
              const auto centre = r.centreOf (r.panel.freqSlider);
              drag (r.panel.freqSlider, centre, centre - juce::Point<float> (0.0f, 40.0f));
          } },
        { "typed value",
          [] (Rig& r)
          {
              r.select (2);
              type (r.panel.gainSlider, "5.5");
          } },
        { "Alt-click",
          [&altLeft] (Rig& r)
          {
              r.graph.mouseDown (mouseAt (r.graph, r.node (2), altLeft));
              r.graph.mouseUp (mouseAt (r.graph, r.node (2), juce::ModifierKeys::altModifier));
          } },
        { "band menu: shape", [] (Rig& r) { applyBandMenuResult (r.model, 2, kBandMenuShapeBase + static_cast<int> (FilterShape::Notch)); } },
        { "band menu: remove", [] (Rig& r) { applyBandMenuResult (r.model, 2, kBandMenuRemove); } },
        { "panel shape box",
          [] (Rig& r)
          {
              r.select (2);
              // Combo box IDs start at 1 because JUCE reserves 0 for no selection, hence 1 plus
              // the shape's value.
              r.panel.shapeBox.setSelectedId (1 + static_cast<int> (FilterShape::HighShelf), juce::sendNotificationSync);
          } },
        { "panel ON button",
          [] (Rig& r)
          {
              r.select (2);
              r.panel.onButton.setToggleState (false, juce::sendNotificationSync);
          } },
        { "panel DYNAMIC switch",
          [] (Rig& r)
          {
              r.select (2);
              r.panel.dynamicButton.setToggleState (true, juce::sendNotificationSync);
          } },
        { "typed threshold",
          [] (Rig& r)
          {
              r.select (2);
              type (r.panel.thresholdSlider, "-45");
          } },
        { "release knob drag",
          [] (Rig& r)
          {
              r.select (2);
              const auto centre = r.centreOf (r.panel.releaseSlider);
              drag (r.panel.releaseSlider, centre, centre - juce::Point<float> (0.0f, 40.0f));
          } },
        { "panel detector box",
          [] (Rig& r)
          {
              r.select (2);
              r.panel.detectorBox.setSelectedId (2, juce::sendNotificationSync);
          } },
        { "double-click adds a band", [] (Rig& r) { doubleClick (r.graph, { r.graph.xForFrequency (1500.0), r.graph.yForDb (6.0) }); } },
        { "panel + adds a band", [] (Rig& r) { r.panel.addButton.onClick(); } },
        { "Delete key removes the selected band",
          [] (Rig& r)
          {
              r.select (2);
              r.editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
          } },
        { "preset from the menu", [] (Rig& r) { handlePresetMenuResult (r.model, kFirstPresetMenuResult + 30); } },
        { "next preset", [] (Rig& r) { r.bar.nextButton.onClick(); } },
        { "output knob drag",
          [] (Rig& r)
          {
              const auto centre = r.centreOf (r.bar.outputKnob);
              drag (r.bar.outputKnob, centre, centre - juce::Point<float> (0.0f, 30.0f));
          } },
        { "bypass", [] (Rig& r) { r.bar.bypassButton.setToggleState (true, juce::sendNotificationSync); } },
        { "A/B switch", [] (Rig& r) { r.model.switchSetting(); } },
        { "copy A to B", [] (Rig& r) { r.model.copyLiveToOther(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh Rig for every case, so each edit starts from the same program and an empty
        // history.
        Rig rig;
        ASSERT_FALSE (rig.model.canUndo());
        const Snapshot before (rig.processor);
        c.edit (rig);
        // The editor takes in the edit before the after-snapshot, as it would between real events.
        rig.editor->refreshFromProcessor();
        const Snapshot after (rig.processor);
        // Guards the rest: an edit that changed nothing would make undo and redo prove nothing.
        ASSERT_FALSE (after == before) << "the edit changed nothing";
        ASSERT_TRUE (rig.model.canUndo());

        {
            // This log records only the undo; its scope ends before the redo's log is made.
            HostLog log (rig.processor);
            rig.model.undo();
            EXPECT_TRUE (Snapshot (rig.processor) == before);
            expectOneGesturePerChangedValue (log, rig.processor, after, before);
        }
        // One undo must empty the history, so the whole edit was a single step.
        EXPECT_FALSE (rig.model.canUndo()) << "more than one step";
        ASSERT_TRUE (rig.model.canRedo());

        HostLog log (rig.processor);
        rig.model.redo();
        EXPECT_TRUE (Snapshot (rig.processor) == after);
        expectOneGesturePerChangedValue (log, rig.processor, before, after);
        EXPECT_FALSE (rig.model.canRedo());
    }
}

TEST (UndoRedo, SwitchingAndEditingBothSettingsUndoesBackToWhereItStarted)
{
    Rig rig;
    const Snapshot start (rig.processor);
    std::vector<Snapshot> states;
    // states[i] is the snapshot taken after edits[i].
    const std::function<void()> edits[] {
        [&] { rig.model.copyLiveToOther(); },
        [&] { drag (rig.graph, rig.node (2), rig.node (2) + juce::Point<float> (30.0f, 20.0f)); },
        [&] { rig.model.setBandValue (2, BandParam::dynamic, 1.0f); },
        [&] { rig.model.switchSetting(); },
        [&] { rig.model.setBandValue (4, BandParam::gain, 6.0f); },
        [&] { rig.model.setBandValue (4, BandParam::range, 9.0f); },
        [&] { rig.model.switchSetting(); },
        [&] { rig.model.setBandValue (2, BandParam::attack, 3.0f); },
        [&] { rig.model.applyPreset (3); },
    };
    for (const auto& edit : edits)
    {
        edit();
        states.emplace_back (rig.processor);
    }

    // The dynamic part switches with the rest: band 3 went dynamic in A after B was copied from it,
    // and B's band 5 took a range that A does not have.
    const auto held = [&states] (size_t state, int band, BandParam p) { return states[state].values.at (bandParameterId (band, p)).first; };
    // States 2 and 3: band 3 went dynamic in A after B was copied, so switching to B shows it not
    // dynamic.
    EXPECT_EQ (held (2, 2, BandParam::dynamic), 1.0f);
    EXPECT_EQ (held (3, 2, BandParam::dynamic), 0.0f);
    // State 5 is B with band 5's range at 9; state 6 is A again, where band 3 is still dynamic and
    // band 5's range is the -6 that A holds.
    EXPECT_EQ (held (5, 4, BandParam::range), 9.0f);
    EXPECT_EQ (held (6, 2, BandParam::dynamic), 1.0f);
    EXPECT_EQ (held (6, 4, BandParam::range), -6.0f);

    // With nine states the loop runs s = 8..1: each undo returns to the state before it, and the
    // ninth undo below reaches start.
    for (auto s = states.size(); s-- > 1;)
    {
        rig.model.undo();
        EXPECT_TRUE (Snapshot (rig.processor) == states[s - 1]) << "after undoing edit " << s;
    }
    rig.model.undo();
    EXPECT_TRUE (Snapshot (rig.processor) == start);
    // Redoing in order walks forward through every recorded state again.
    for (const auto& state : states)
    {
        rig.model.redo();
        EXPECT_TRUE (Snapshot (rig.processor) == state);
    }
}

TEST (UndoRedo, KeysUndoAndRedoWithOrWithoutASelectionAndLeaveOthersToTheHost)
{
    // Band 3's gain went from where the program put it to 1, then to 5 dB, and the second edit was taken back.
    const float undone = heldValue (Rig().processor.bandParameter (2, BandParam::gain)), asItWas = 1.0f, redone = 5.0f;
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;
    struct Case { int keyCode, mods; bool consumed; float gain; };
    // Either letter case works; Ctrl+Y is also redo, while Ctrl+Shift+Y, Ctrl+Alt+Z, a bare Z and
    // other Ctrl letters are not taken.
    const Case cases[] {
        { 'z', ctrl, true, undone },          { 'Z', ctrl, true, undone },
        { 'z', ctrl | shift, true, redone },  { 'Z', ctrl | shift, true, redone }, { 'y', ctrl, true, redone }, { 'Y', ctrl, true, redone },
        { 'z', 0, false, asItWas },           { 'z', ctrl | alt, false, asItWas }, { 'y', ctrl | shift, false, asItWas },
        { 'x', ctrl, false, asItWas },
    };
    for (const bool withSelection : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << static_cast<char> (c.keyCode) << " with modifiers " << c.mods << (withSelection ? ", selected" : ""));
            Rig rig;
            // Two steps then one undo, so both an undo and a redo are available to every key.
            rig.model.setBandValue (2, BandParam::gain, asItWas);
            rig.model.setBandValue (2, BandParam::gain, redone);
            rig.model.undo();
            rig.select (withSelection ? 2 : -1);

            // keyPressed returning false leaves the key to the host; the gain then stays at
            // asItWas.
            EXPECT_EQ (rig.editor->keyPressed (juce::KeyPress (c.keyCode, juce::ModifierKeys (c.mods), 0)), c.consumed);
            EXPECT_EQ (heldValue (rig.processor.bandParameter (2, BandParam::gain)), c.gain);
        }
}

TEST (UndoRedo, AHostLoadOrProgramChangeClearsTheHistoryAndIsNotRecorded)
{
    for (const bool byState : { false, true })
    {
        SCOPED_TRACE (byState ? "state load" : "program change");
        Rig rig;
        // Saved before any edit, so loading it changes the state back as the host would.
        const auto state = saveState (rig.processor);
        rig.model.setBandValue (2, BandParam::gain, 4.0f);
        // Two recorded steps and one undo leave something to undo and something to redo before the
        // host acts.
        rig.model.setBandValue (2, BandParam::gain, 5.0f);
        rig.model.undo();
        ASSERT_TRUE (rig.model.canUndo() && rig.model.canRedo());

        if (byState)
            loadState (rig.processor, state);
        else
            rig.processor.setCurrentProgram (3);
        rig.editor->refreshFromProcessor();
        EXPECT_FALSE (rig.model.canUndo());
        EXPECT_FALSE (rig.model.canRedo());

        // Recording goes on afterwards.
        rig.model.setBandValue (1, BandParam::on, 0.0f);
        rig.model.undo();
        // The switch was on after the load or program change, and one undo of a fresh step puts it
        // back.
        EXPECT_EQ (heldValue (rig.processor.bandParameter (1, BandParam::on)), 1.0f);
    }
}

TEST (UndoRedo, AutomationIsNotRecordedAndLeavesTheStepsAsTheyWere)
{
    Rig rig;
    auto& gain = rig.processor.bandParameter (2, BandParam::gain);
    const float before = heldValue (gain);
    // The one recorded step: band 3's gain to 4 dB.
    rig.model.setBandValue (2, BandParam::gain, 4.0f);

    // The host's automation: values without gestures, here and from another thread.
    gain.setValueNotifyingHost (gain.convertTo0to1 (-10.0f));
    auto& freq = rig.processor.bandParameter (0, BandParam::freq);
    // Set from another thread and joined before the refresh, so the value is in place when the
    // editor next reads it.
    std::thread ([&freq] { freq.setValueNotifyingHost (0.4f); }).join();
    rig.editor->refreshFromProcessor();

    ASSERT_TRUE (rig.model.canUndo());
    rig.model.undo();
    // Undo returns to the value from before the recorded step, not to the automation's -10 dB, and
    // no other step was added.
    EXPECT_EQ (heldValue (gain), before);
    EXPECT_FALSE (rig.model.canUndo());
    EXPECT_FLOAT_EQ (freq.getValue(), 0.4f) << "automation is not taken back";
}

TEST (UndoRedo, TheHistoryOutlivesAClosedWindow)
{
    Rig rig;
    auto& gain = rig.processor.bandParameter (2, BandParam::gain);
    const float before = heldValue (gain);
    rig.model.setBandValue (2, BandParam::gain, 4.0f);
    // Destroys the window; the Rig's editor references are not used after this.
    rig.editor.reset();

    // A new editor on the same processor still finds the step made through the old one.
    EQEditor reopened (rig.processor);
    ASSERT_TRUE (reopened.model().canUndo());
    reopened.model().undo();
    EXPECT_EQ (heldValue (gain), before);
}

TEST (UndoRedo, TheTopBarButtonsUndoAndRedoAndAreEnabledOnlyWithSomethingToDo)
{
    Rig rig;
    auto& gain = rig.processor.bandParameter (2, BandParam::gain);
    const float before = heldValue (gain);
    // Pair of (undo enabled, redo enabled).
    const auto enabled = [&rig] { return std::pair { rig.bar.undoButton.isEnabled(), rig.bar.redoButton.isEnabled() }; };
    EXPECT_EQ (enabled(), std::pair (false, false));
    EXPECT_EQ (rig.bar.undoButton.getTooltip(), "Undo (Ctrl+Z)");
    EXPECT_EQ (rig.bar.redoButton.getTooltip(), "Redo (Ctrl+Shift+Z)");

    rig.model.setBandValue (2, BandParam::gain, 4.0f);
    // Each refresh lets the buttons take the new undo and redo availability.
    rig.editor->refreshFromProcessor();
    EXPECT_EQ (enabled(), std::pair (true, false));

    rig.bar.undoButton.onClick();
    rig.editor->refreshFromProcessor();
    EXPECT_EQ (heldValue (gain), before);
    EXPECT_EQ (enabled(), std::pair (false, true));

    rig.bar.redoButton.onClick();
    rig.editor->refreshFromProcessor();
    EXPECT_EQ (heldValue (gain), 4.0f);
    EXPECT_EQ (enabled(), std::pair (true, false));
}

TEST (UndoRedo, TheTopBarShowsTheLiveSettingSwitchesOnTheOtherLetterAndCopiesTheLiveOne)
{
    Rig rig;
    auto& bar = rig.bar;
    const auto lit = [&bar] { return std::pair { bar.aButton.getToggleState(), bar.bButton.getToggleState() }; };
    EXPECT_EQ (lit(), std::pair (true, false));
    EXPECT_EQ (bar.copyButton.getTooltip(), "Copy A to B");

    // Clicking the letter already live changes nothing and records no step.
    bar.aButton.onClick(); // the live one: nothing happens
    EXPECT_FALSE (rig.model.isBLive());
    EXPECT_FALSE (rig.model.canUndo());

    // A's values, kept to show below that the copy overwrote them.
    const auto a = heldAndReadValues (rig.processor);
    bar.bButton.onClick();
    rig.editor->refreshFromProcessor();
    EXPECT_TRUE (rig.model.isBLive());
    EXPECT_EQ (lit(), std::pair (false, true));
    EXPECT_EQ (bar.copyButton.getButtonText(), juce::String::fromUTF8 ("B\xe2\x86\x92" "A"));
    EXPECT_EQ (bar.copyButton.getTooltip(), "Copy B to A");
    // Without a copy, B holds a fresh instance's setting, not A's program.
    EXPECT_EQ (bar.presetButton.getButtonText(), "FLAT") << "B starts as a fresh instance's setting";

    // Copying while B is live copies B onto A, so switching back to A shows B's values.
    bar.copyButton.onClick();
    bar.aButton.onClick();
    rig.editor->refreshFromProcessor();
    EXPECT_EQ (lit(), std::pair (true, false));
    EXPECT_NE (heldAndReadValues (rig.processor), a) << "A is now the copy of B";
}
} // namespace velqor
