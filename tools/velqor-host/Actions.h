#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

class EditorWindow;

// One step of scripted input into the editor's window. Positions are in window pixels.
struct Action
{
    enum class Kind { move, down, up, click, doubleClick, drag, wheel, key, type, wait };

    Kind kind = Kind::wait;
    juce::StringArray modifiers; // X names of the modifier keys held during the step
    juce::Point<int> at, to;     // to: the end of a drag
    int button = 1;              // 1 left, 2 middle, 3 right
    int amount = 0;              // wheel steps (positive away from the user) or milliseconds to wait
    juce::String text;           // key name or text to type
};

// Parses "move 500,300; alt+click 400,300; wheel 600,250,+1; key Delete; type 1k; wait 100".
// On failure returns nothing and fills `error` with the step that does not read.
std::optional<std::vector<Action>> parseActions (const juce::String& script, juce::String& error);

// Plays the steps into the open window, letting the message loop run between them.
bool playActions (const EditorWindow& window, const std::vector<Action>& actions, juce::String& error);

extern const char* const kActionSyntax;
