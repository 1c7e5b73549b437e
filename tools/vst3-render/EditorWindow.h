#pragma once

#include "HostedModule.h"

#include <string>

namespace velqor::render
{
// What the editor showed: its size, and the program list parameter's text before and after.
struct EditorRun
{
    int width = 0, height = 0;
    std::string programBefore, programAfter;
};

// Windows only: opens the plug-in's editor in a top-level window of its own size, lets it run
// waitMs, saves the window's picture as beforePng, clicks at (x, y) in the editor, lets it run again
// and saves afterPng. Throws std::runtime_error when the editor cannot be shown.
EditorRun runEditor (const HostedModule& plugin, int waitMs, int x, int y, const std::string& beforePng, const std::string& afterPng);
} // namespace velqor::render
