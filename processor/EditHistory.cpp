/*
 * Gathers the window's edits into one open step of parameter before and after values and program
 * states. closeStep files that step on the undo deque once no gesture or transaction holds it
 * open. A step marked as the wheel's stays open until a pause, another parameter or another edit
 * ends it. undo and redo close the open step first, then move the newest step from one deque to
 * the other.
 */
#include "processor/EditHistory.h"

#include <algorithm>
#include <utility>

namespace velqor
{
void EditHistory::gestureBegan (int parameter, float value)
{
    // Another edit, or a turn of the wheel on a parameter the step has not turned, ends a step of
    // wheel turns.
    if (openByWheel && openGestures == 0 && ! (inWheelTurn && touches (parameter)))
        closeStep();
    if (inWheelTurn)
        openByWheel = true;

    // A parameter already in the step keeps its first before value. Two wheel turns within the
    // pause, 0.5 to 0.6 and then 0.6 to 0.7, file one change from 0.5 to 0.7.
    ++openGestures;
    if (! touches (parameter))
        open.changes.push_back ({ parameter, value, value });
}

void EditHistory::gestureEnded (int parameter, float value)
{
    // A gesture begun before the history heard of it has nothing to end.
    if (openGestures == 0)
        return;
    --openGestures;

    for (auto& change : open.changes)
        if (change.parameter == parameter)
            change.after = value;

    // A wheel step stays open after its gestures end, until a later call closes it.
    if (! editInProgress() && ! openByWheel)
        closeStep();
}

void EditHistory::beginTransaction()
{
    // A transaction begun during a wheel turn joins the wheel's step.
    if (openByWheel && ! inWheelTurn)
        closeStep();
    ++transactions;
}

void EditHistory::endTransaction()
{
    if (transactions == 0)
        return;
    --transactions;
    if (! editInProgress() && ! openByWheel)
        closeStep();
}

// Example: lastWheelMs 4294967000 and nowMs 200 give 496 ms, which is under the pause, so the step
// stays open.
void EditHistory::beginWheelTurn (std::uint32_t nowMs)
{
    // Unsigned, so a wrap of the millisecond counter still reads as the time since.
    if (openByWheel && ! editInProgress() && nowMs - lastWheelMs >= kWheelPauseMs)
        closeStep();
    // A turn in the middle of another edit is part of that edit.
    inWheelTurn = ! editInProgress();
    lastWheelMs = nowMs;
}

void EditHistory::endWheelTurn()
{
    inWheelTurn = false;
}

void EditHistory::programChanged (const ProgramState& before, const ProgramState& after)
{
    // Several program changes in one step keep the first before and the last after.
    if (! open.programBefore.has_value())
        open.programBefore = before;
    open.programAfter = after;
}

bool EditHistory::canUndo() const noexcept
{
    return ! editInProgress() && (! undoSteps.empty() || openStepChanges());
}

bool EditHistory::canRedo() const noexcept
{
    // Closing an open step with real changes would clear redo, so redo is offered only when there
    // is no such step.
    return ! editInProgress() && ! redoSteps.empty() && ! openStepChanges();
}

std::optional<EditStep> EditHistory::undo()
{
    return moveStep (undoSteps, redoSteps);
}

std::optional<EditStep> EditHistory::redo()
{
    return moveStep (redoSteps, undoSteps);
}

std::optional<EditStep> EditHistory::moveStep (std::deque<EditStep>& from, std::deque<EditStep>& to)
{
    if (editInProgress())
        return std::nullopt;
    // The open step becomes the newest undo step here. If it changed anything, it empties redo, so
    // a redo then returns nothing.
    closeStep();
    if (from.empty())
        return std::nullopt;

    to.push_back (std::move (from.back()));
    from.pop_back();
    return to.back();
}

void EditHistory::clear()
{
    // openGestures and transactions are kept, so the ends of an edit in progress still balance.
    undoSteps.clear();
    redoSteps.clear();
    open = {};
    openByWheel = false;
}

void EditHistory::finishEdit()
{
    openGestures = 0;
    transactions = 0;
    inWheelTurn = false;
    closeStep();
}

void EditHistory::followHostChanges (int hostChanges)
{
    if (hostChanges == hostChangesSeen)
        return;
    hostChangesSeen = hostChanges;
    clear();
}

bool EditHistory::touches (int parameter) const noexcept
{
    const auto& changes = open.changes;
    return std::any_of (changes.begin(), changes.end(), [parameter] (const ParameterChange& c) { return c.parameter == parameter; });
}

bool EditHistory::openStepChanges() const noexcept
{
    const auto& changes = open.changes;
    return std::any_of (changes.begin(), changes.end(), [] (const ParameterChange& c) { return c.before != c.after; })
        || open.programBefore != open.programAfter;
}

void EditHistory::closeStep()
{
    auto step = std::exchange (open, {});
    openByWheel = false;

    auto& changes = step.changes;
    changes.erase (std::remove_if (changes.begin(), changes.end(), [] (const ParameterChange& c) { return c.before == c.after; }), changes.end());
    if (step.programBefore == step.programAfter)
    {
        step.programBefore.reset();
        step.programAfter.reset();
    }
    // A step that changed nothing returns before redoSteps is cleared, so a gesture that ends
    // where it began keeps redo.
    if (changes.empty() && ! step.programBefore.has_value())
        return;

    undoSteps.push_back (std::move (step));
    if (undoSteps.size() > kMaxSteps)
        undoSteps.pop_front();
    redoSteps.clear();
}
} // namespace velqor
