/*
 * Carries out the window's band operations on the processor and keeps the editor's snapshot of the
 * bands in step with it. Each edit runs inside an Edit, which opens a history transaction and, as
 * it ends, records any change of the program state. Undo and redo feed a step's values back
 * through restoreValues with gesture recording muted. Every operation ends in update, which diffs
 * the live bands against the snapshot, drops a selection or solo whose band is out of use, and
 * notifies listeners only when something changed.
 */
#include "editor/EditorModel.h"

#include <vector>

namespace velqor
{
class EditorModel::Edit
{
public:
    // The program state is captured before the wrapped calls run, and the transaction groups every
    // gesture made until destruction into one step.
    explicit Edit (EditorModel& m) : model (m), history (m.currentHistory()), before (m.processor.getProgramState())
    {
        history.beginTransaction();
    }

    ~Edit()
    {
        // Only a differing state is recorded, so an edit that touches parameters alone adds no
        // program change.
        if (const auto after = model.processor.getProgramState(); after != before)
            history.programChanged (before, after);
        history.endTransaction();
    }

private:
    EditorModel& model;
    EditHistory& history;
    const ProgramState before;

    JUCE_DECLARE_NON_COPYABLE (Edit)
};

EditorModel::WheelTurn::WheelTurn (EditorModel& model) : history (model.currentHistory())
{
    history.beginWheelTurn (juce::Time::getMillisecondCounter());
}

EditorModel::WheelTurn::~WheelTurn()
{
    history.endWheelTurn();
}

EditorModel::EditorModel (BandControl& control)
    : processor (control), snapshot (control.getBandSettings()), shownSolo (control.getSoloBand())
{
    processor.setGestureObserver (this);
}

EditorModel::~EditorModel()
{
    processor.setGestureObserver (nullptr);
    processor.editHistory().finishEdit();
}

bool EditorModel::isUsed (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, kNumBands) && band (index).used;
}

void EditorModel::selectBand (int index)
{
    // Reads the live settings rather than the snapshot, so addBand can select a band the snapshot
    // does not show yet.
    const auto live = processor.getBandSettings();
    if (! juce::isPositiveAndBelow (index, kNumBands) || ! live[static_cast<size_t> (index)].used)
        index = -1;

    // With band 3 soloed, selecting 5 or -1 ends the solo; selecting 3 keeps it.
    if (const int solo = processor.getSoloBand(); solo >= 0 && solo != index)
        processor.setSoloBand (-1);

    ModelChange change;
    change.selection = index != selected;
    selected = index;
    update (change);
}

int EditorModel::addBand (FilterShape shape, double freq, double gain, double q)
{
    const Edit edit (*this);
    const int index = processor.addBand (shape, freq, gain, q);
    // Runs while the Edit still lives, so the history step closes after the selection's update.
    if (index >= 0)
        selectBand (index);
    return index;
}

void EditorModel::removeBand (int index)
{
    if (! juce::isPositiveAndBelow (index, kNumBands))
        return;

    const Edit edit (*this);
    processor.removeBand (index);
    processor.setSoloBand (-1);
    ModelChange change;
    change.selection = selected != -1;
    selected = -1;
    update (change);
}

void EditorModel::setSolo (int index, bool on)
{
    processor.setSoloBand (on ? index : -1);
    update ({});
}

void EditorModel::toggleSolo (int index)
{
    setSolo (index, processor.getSoloBand() != index);
}

void EditorModel::setBandValue (int index, BandParam parameter, float plainValue)
{
    const Edit edit (*this);
    processor.setBandParameter (index, parameter, plainValue);
    update ({});
}

void EditorModel::applyPreset (int index)
{
    {
        // The inner scope closes the history step before selectBand notifies listeners, so they
        // see canUndo already updated.
        const Edit edit (*this);
        processor.applyPresetFromEditor (index);
    }
    selectBand (-1);
}

void EditorModel::switchSetting()
{
    {
        const Edit edit (*this);
        processor.switchSetting();
    }
    update ({});
}

void EditorModel::copyLiveToOther()
{
    const Edit edit (*this);
    processor.copyLiveToOther();
}

void EditorModel::undo()
{
    restore (currentHistory().undo(), false);
}

void EditorModel::redo()
{
    restore (currentHistory().redo(), true);
}

void EditorModel::restore (const std::optional<EditStep>& step, bool after)
{
    if (! step.has_value())
        return;

    std::vector<ParameterValue> values;
    values.reserve (step->changes.size());
    for (const auto& change : step->changes)
        values.push_back ({ change.parameter, after ? change.after : change.before });

    {
        // Gestures raised by restoreValues must not be recorded as new edits; the setter puts the
        // flag back when the scope ends.
        const juce::ScopedValueSetter<bool> replaying (restoring, true);
        processor.restoreValues (values);
        // A step without a program change holds no state here, so the program is left as it is.
        if (const auto& program = after ? step->programAfter : step->programBefore)
            processor.setProgramState (*program);
    }
    update ({});
}

void EditorModel::refresh()
{
    // A host's program change or state load ends the history at the next tick at the latest.
    currentHistory();
    update ({});
}

void EditorModel::gestureBegan (int parameter, float value)
{
    if (! restoring)
        currentHistory().gestureBegan (parameter, value);
}

void EditorModel::gestureEnded (int parameter, float value)
{
    if (! restoring)
        currentHistory().gestureEnded (parameter, value);
}

EditHistory& EditorModel::currentHistory()
{
    auto& history = processor.editHistory();
    history.followHostChanges (processor.hostChangeCount());
    return history;
}

void EditorModel::update (ModelChange change)
{
    const auto bands = processor.getBandSettings();
    for (size_t b = 0; b < bands.size(); ++b)
        if (! sameBand (bands[b], snapshot[b]))
            change.bands |= 1u << b;
    snapshot = bands;

    // The host (automation, a program change, a loaded state) may take the selected band out of use.
    if (selected >= 0 && ! snapshot[static_cast<size_t> (selected)].used)
    {
        processor.setSoloBand (-1);
        selected = -1;
        change.selection = true;
    }

    // A solo outlives its band only if nobody looks: a band removed elsewhere must not stay auditioned.
    if (const int solo = processor.getSoloBand(); juce::isPositiveAndBelow (solo, kNumBands) && ! snapshot[static_cast<size_t> (solo)].used)
        processor.setSoloBand (-1);

    const int solo = processor.getSoloBand();
    // Keeps a solo change the caller already flagged even when the final solo equals the one
    // shown.
    change.solo = change.solo || solo != shownSolo;
    shownSolo = solo;

    if (change.any())
        listeners.call ([&change] (Listener& l) { l.modelChanged (change); });
}
} // namespace velqor
