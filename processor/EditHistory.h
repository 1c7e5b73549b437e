#pragma once

#include "processor/BandControl.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace velqor
{
// One parameter's part in an edit: the plain value it held before and after.
struct ParameterChange
{
    int parameter;
    float before, after;
};

// What one edit of the window changed: parameter values, in the order they were first touched,
// and the preset and comparison when it changed those.
struct EditStep
{
    std::vector<ParameterChange> changes;
    std::optional<ProgramState> programBefore, programAfter;
};

// The window's undo and redo. Steps are recorded from the host gestures the plug-in makes and the
// transactions that the window's operations open around theirs. A step ends when neither a
// gesture nor a transaction is open, except one made by turns of the wheel: that ends when a turn
// follows a rest of kWheelPauseMs or more, another parameter turns, another edit begins, or an
// undo or redo. Kept by the processor so that it outlives a closed window; message thread only.
class EditHistory
{
public:
    static constexpr std::size_t kMaxSteps = 200;
    static constexpr std::uint32_t kWheelPauseMs = 500;

    void gestureBegan (int parameter, float value);
    void gestureEnded (int parameter, float value);
    void beginTransaction();
    void endTransaction();
    // The gestures between these come from one turn of the wheel, at nowMs.
    void beginWheelTurn (std::uint32_t nowMs);
    void endWheelTurn();
    // Inside a transaction: the preset or the comparison changed.
    void programChanged (const ProgramState& before, const ProgramState& after);

    // Nothing can be taken back or made again while an edit is in progress.
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    // The step to take back (the caller restores its values before) or to make again (after);
    // nothing when there is none.
    std::optional<EditStep> undo();
    std::optional<EditStep> redo();

    // Takes the edit in progress as ended, whatever it left open: the window closes.
    void finishEdit();
    // Forgets every step, and what the edit in progress has changed so far.
    void clear();
    // Clears the history when the host has changed program or loaded a state since the last call:
    // the host's own undo covers those. `hostChanges` counts them.
    void followHostChanges (int hostChanges);

private:
    bool editInProgress() const noexcept { return openGestures > 0 || transactions > 0; }
    bool touches (int parameter) const noexcept;
    // Closes the step in progress, then moves the newest step of `from` onto `to` and returns it.
    std::optional<EditStep> moveStep (std::deque<EditStep>& from, std::deque<EditStep>& to);
    bool openStepChanges() const noexcept;
    void closeStep();

    std::deque<EditStep> undoSteps, redoSteps;
    EditStep open;
    bool openByWheel = false, inWheelTurn = false;
    int openGestures = 0, transactions = 0;
    std::uint32_t lastWheelMs = 0;
    int hostChangesSeen = 0;
};
} // namespace velqor
