#pragma once

#include "Actions.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

// What the user asked velqor-host to do. Every command loads the bundle into a fresh instance and
// then applies, in this order: a saved state, a program, analyser settings, parameter settings.
struct CommandLine
{
    juce::String command;
    juce::File bundle;
    std::optional<juce::File> stateToLoad;
    std::optional<int> program;
    std::optional<int> analyserMode;       // 0 off, 1 post EQ, 2 pre and post EQ
    std::optional<int> analyserResolution; // 0 (coarsest) to 3 (finest)
    std::optional<int> analyserRate;       // 0 (60 frames a second), 1 (30) or 2 (15)
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter name, value text
    std::optional<juce::File> output;                          // save-state, render, snapshot, interact
    std::optional<juce::File> input;                           // render
    std::optional<juce::File> sideChain;                       // render: fed to the plug-in's side-chain input
    juce::String signal = "noise";                              // render without an input
    double seconds = 2.0;
    double sampleRate = 48000.0;
    int channels = 2;
    int blockSize = 512;
    std::optional<juce::Rectangle<int>> editorSize; // snapshot and interact
    bool editorClosed = false;                       // snapshot: run and measure without the window
    bool editorEmpty = false;                        // snapshot: the host's window with nothing of the plug-in
    int waitMs = 500;
    std::optional<juce::String> play;                // snapshot and interact: signal streamed meanwhile
    std::optional<int> measureMs;                    // snapshot and interact: CPU time measured over this long
    std::vector<Action> actions;                     // interact
    std::optional<juce::File> stateOutput;           // interact: the saved state after the actions
    std::optional<juce::String> trackName;           // the host's track the instance is on
    std::optional<juce::Colour> trackColour;
};

// Parses argv after the program name. On failure returns nothing and fills `error`.
std::optional<CommandLine> parseCommandLine (const juce::StringArray& args, juce::String& error);

extern const char* const kUsage;
