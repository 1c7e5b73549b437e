// The window's undo history on its own: which gestures, transactions and wheel turns make one
// step, and how steps are taken back, made again, bounded and forgotten.

#include "processor/EditHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velqor
{
namespace
{
// One recorded call into EditHistory. parameter and value are used only by gestures, and ms only
// by the start of a wheel turn.
struct Event
{
    enum Kind { began, ended, transaction, done, turn, turned, program } kind;
    int parameter = 0;
    float value = 0.0f;
    std::uint32_t ms = 0;
};

Event began (int parameter, float value) { return { Event::began, parameter, value }; }
Event ended (int parameter, float value) { return { Event::ended, parameter, value }; }
const Event transaction { Event::transaction };
const Event done { Event::done };
Event turn (std::uint32_t ms) { return { Event::turn, 0, 0.0f, ms }; }
const Event turned { Event::turned };
const Event presetChange { Event::program };

// Replays the events in order; each kind maps to exactly one EditHistory call.
void play (EditHistory& history, const std::vector<Event>& events)
{
    // Every program change goes from a default ProgramState to one with preset 4. The expected
    // strings show the default's preset as -1.
    ProgramState flat, preset;
    preset.preset = 4;
    for (const auto& e : events)
    {
        switch (e.kind)
        {
            case Event::began: history.gestureBegan (e.parameter, e.value); break;
            case Event::ended: history.gestureEnded (e.parameter, e.value); break;
            case Event::transaction: history.beginTransaction(); break;
            case Event::done: history.endTransaction(); break;
            case Event::turn: history.beginWheelTurn (e.ms); break;
            case Event::turned: history.endWheelTurn(); break;
            case Event::program: history.programChanged (flat, preset); break;
        }
    }
}

// "parameter:before>after ..." (the values here are whole numbers), then "preset before>after"
// when the step changed the program.
std::string describe (const EditStep& step)
{
    // Values are cut to int so they print as whole numbers, e.g. 20.0f gives "20".
    const auto number = [] (float value) { return std::to_string (static_cast<int> (value)); };
    std::string text;
    for (const auto& c : step.changes)
        text += (text.empty() ? "" : " ") + std::to_string (c.parameter) + ":" + number (c.before) + ">" + number (c.after);
    // Only programBefore is tested; the expected strings rely on programAfter being set whenever
    // it is.
    if (step.programBefore.has_value())
        text += (text.empty() ? "" : " ") + std::string ("preset ") + std::to_string (step.programBefore->preset) + ">"
              + std::to_string (step.programAfter->preset);
    return text;
}

// Every step, newest first, as undo hands them out.
std::vector<std::string> undoAll (EditHistory& history)
{
    std::vector<std::string> steps;
    // undo returns an empty optional once nothing is left, which ends the loop.
    while (const auto step = history.undo())
        steps.push_back (describe (*step));
    return steps;
}
} // namespace

// Each case replays its events into a fresh history and compares every step undo hands back,
// newest first.
TEST (EditHistory, WhatMakesOneStep)
{
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> steps; // newest first
    };
    // Worked cases: parameter 3 goes 1 to 0 and back to 1, so it nets out and only parameter 4
    // remains. Turns at 0 and 499 ms join into one step while 500 ms splits them, and 0, 400, 800
    // join because each gap is under 500. A run taken from 1 to 2 and back to 1 leaves no step.
    const Case cases[] {
        { "a drag", { began (1, 10), ended (1, 20) }, { "1:10>20" } },
        { "a node drag moves two values", { began (0, 100), began (1, 0), ended (0, 200), ended (1, 3) }, { "0:100>200 1:0>3" } },
        { "a gesture that changes nothing", { began (2, 5), ended (2, 5) }, {} },
        { "a value touched twice keeps its first before", { transaction, began (3, 1), ended (3, 0), began (3, 0), ended (3, 1), began (4, 0), ended (4, 1), done },
          { "4:0>1" } },
        { "a transaction folds its gestures", { transaction, began (0, 1), ended (0, 2), began (4, 0), ended (4, 1), done }, { "0:1>2 4:0>1" } },
        { "two drags", { began (1, 10), ended (1, 20), began (1, 20), ended (1, 30) }, { "1:20>30", "1:10>20" } },
        { "a preset", { transaction, began (0, 1), ended (0, 2), presetChange, done }, { "0:1>2 preset -1>4" } },
        { "a copy changes only the program", { transaction, presetChange, done }, { "preset -1>4" } },
        { "a run of wheel turns", { turn (0), began (2, 1), ended (2, 2), turned, turn (499), began (2, 2), ended (2, 3), turned }, { "2:1>3" } },
        { "wheel turns through a transaction each",
          { turn (0), transaction, began (2, 1), ended (2, 2), done, turned, turn (300), transaction, began (2, 2), ended (2, 3), done, turned },
          { "2:1>3" } },
        { "a pause ends a run", { turn (0), began (2, 1), ended (2, 2), turned, turn (500), began (2, 2), ended (2, 3), turned }, { "2:2>3", "2:1>2" } },
        { "the pause counts from the last turn", { turn (0), began (2, 1), ended (2, 2), turned, turn (400), began (2, 2), ended (2, 3), turned,
                                                    turn (800), began (2, 3), ended (2, 4), turned },
          { "2:1>4" } },
        { "another value turned ends a run", { turn (0), began (2, 1), ended (2, 2), turned, turn (10), began (3, 5), ended (3, 6), turned },
          { "3:5>6", "2:1>2" } },
        { "a drag right after a run", { turn (0), began (2, 1), ended (2, 2), turned, began (2, 2), ended (2, 7) }, { "2:2>7", "2:1>2" } },
        { "a transaction right after a run", { turn (0), began (2, 1), ended (2, 2), turned, transaction, began (5, 0), ended (5, 1), done },
          { "5:0>1", "2:1>2" } },
        { "a wheel turn during a drag is part of it", { began (0, 1), turn (0), began (2, 1), ended (2, 2), turned, ended (0, 4) }, { "0:1>4 2:1>2" } },
        { "a run turned back to where it was", { turn (0), began (2, 1), ended (2, 2), turned, turn (100), began (2, 2), ended (2, 1), turned }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditHistory history;
        play (history, c.events);
        // Checked before undoAll, which empties the undo side.
        EXPECT_EQ (history.canUndo(), ! c.steps.empty());
        EXPECT_EQ (undoAll (history), c.steps);
    }
}

// After two drags and one undo, both directions are available. While a gesture or a transaction is
// open, every query reports nothing. Once it closes, both directions come back.
TEST (EditHistory, NothingIsTakenBackOrMadeAgainInTheMiddleOfAnEdit)
{
    EditHistory history;
    play (history, { began (1, 0), ended (1, 1), began (1, 1), ended (1, 2) });
    ASSERT_TRUE (history.undo().has_value());

    for (const auto& opening : { began (0, 5), transaction })
    {
        play (history, { opening });
        EXPECT_FALSE (history.canUndo());
        EXPECT_FALSE (history.canRedo());
        EXPECT_FALSE (history.undo().has_value());
        EXPECT_FALSE (history.redo().has_value());
        // The gesture closes at the value it opened with, and the transaction holds no change. So
        // neither adds a step, and the undone step stays available to redo.
        play (history, { opening.kind == Event::began ? ended (0, 5) : done });
    }
    EXPECT_TRUE (history.canUndo());
    EXPECT_TRUE (history.canRedo());
}

TEST (EditHistory, UndoAndRedoWalkTheStepsAndANewEditDropsWhatWasUndone)
{
    EditHistory history;
    for (int i = 0; i < 3; ++i)
        play (history, { began (1, static_cast<float> (i)), ended (1, static_cast<float> (i + 1)) });

    EXPECT_EQ (describe (*history.undo()), "1:2>3");
    EXPECT_EQ (describe (*history.undo()), "1:1>2");
    EXPECT_EQ (describe (*history.redo()), "1:1>2");
    EXPECT_TRUE (history.canRedo());

    // A run of wheel turns waiting for its pause is a new edit already.
    play (history, { turn (0), began (2, 0), ended (2, 1), turned });
    EXPECT_FALSE (history.canRedo());
    // The undone step 1:2>3 is gone for good; the three remaining steps come back newest first.
    EXPECT_EQ (undoAll (history), (std::vector<std::string> { "2:0>1", "1:1>2", "1:0>1" }));
    // After undoing everything, redo hands back the oldest step first.
    EXPECT_EQ (describe (*history.redo()), "1:0>1");
}

TEST (EditHistory, KeepsTheNewestStepsUpToItsBound)
{
    EditHistory history;
    // Fifty more drags than the bound, so the fifty oldest steps, 0:0>1 through 0:49>50, must be
    // dropped.
    const int edits = static_cast<int> (EditHistory::kMaxSteps) + 50;
    for (int i = 0; i < edits; ++i)
        play (history, { began (0, static_cast<float> (i)), ended (0, static_cast<float> (i + 1)) });

    const auto steps = undoAll (history);
    ASSERT_EQ (steps.size(), EditHistory::kMaxSteps);
    EXPECT_EQ (steps.front(), "0:" + std::to_string (edits - 1) + ">" + std::to_string (edits));
    // The oldest step that survives is the fifty-first drag.
    EXPECT_EQ (steps.back(), "0:50>51");
}

TEST (EditHistory, AHostChangeForgetsEverythingEvenInTheMiddleOfAnEdit)
{
    EditHistory history;
    play (history, { began (0, 1), ended (0, 2), began (0, 2), ended (0, 3) });
    history.undo();
    // The same count of 0 keeps both the undo and the redo step, as the message below states.
    history.followHostChanges (0);
    EXPECT_TRUE (history.canUndo() && history.canRedo()) << "the same count changes nothing";

    play (history, { began (4, 0) });
    // A new count clears everything even while gesture 4 is open. The ended call after it then
    // records no step.
    history.followHostChanges (1);
    play (history, { ended (4, 1) });
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());

    // What follows is recorded as before.
    play (history, { began (4, 1), ended (4, 0) });
    EXPECT_EQ (undoAll (history), (std::vector<std::string> { "4:1>0" }));
}

TEST (EditHistory, AClosingWindowEndsWhatItLeftOpen)
{
    EditHistory history;
    // Parameter 3's gesture is begun twice but ended once, and the transaction is never closed.
    play (history, { transaction, began (3, 0), began (3, 0), ended (3, 2) });
    // finishEdit closes what was left open, and the step keeps the first before, 0, giving 3:0>2.
    history.finishEdit();
    EXPECT_EQ (undoAll (history), (std::vector<std::string> { "3:0>2" }));

    play (history, { began (1, 0), ended (1, 1) });
    // undoAll left nothing to undo, so canUndo is true here only if this drag was recorded on its
    // own.
    EXPECT_TRUE (history.canUndo()) << "no gesture or transaction is left open";
}
} // namespace velqor
