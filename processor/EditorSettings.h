#pragma once

#include <atomic>

// The editor's settings, saved with the plug-in's state. The editor writes them on the message
// thread while a host may save or load the state on another; each is a value of its own, so
// relaxed order will do.
struct EditorSettings
{
    std::atomic<int> uiWidth { 1120 };
    std::atomic<int> uiHeight { 700 };
    std::atomic<int> analyzerMode { 2 };       // 0 off, 1 post EQ, 2 pre and post EQ
    std::atomic<int> analyzerResolution { 2 }; // FFT sizes 2048 to 16384
    std::atomic<int> analyzerSpeed { 1 };      // fast, medium, slow
    std::atomic<int> displayRange { 2 };       // index into the graph's display ranges
};
