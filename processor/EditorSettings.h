#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace velqor
{
// Their ranges: the window's size, the analyser's mode (0 off, 1 post EQ, 2 pre and post EQ),
// resolution (FFT sizes 2048 to 16384), speed (fast, medium, slow) and display rate (60, 30 or 15
// frames a second), and the display range.
inline constexpr int kMinEditorWidth = 860, kMaxEditorWidth = 2400, kDefaultEditorWidth = 1120;
inline constexpr int kMinEditorHeight = 540, kMaxEditorHeight = 1600, kDefaultEditorHeight = 700;
inline constexpr int kMaxAnalyzerMode = 2, kMaxAnalyzerResolution = 3, kMaxAnalyzerSpeed = 2, kMaxAnalyzerRate = 2;
// The rate of new instances, and of states saved before the rate could be chosen: 30 frames a second.
inline constexpr int kDefaultAnalyzerRate = 1;
inline constexpr int kMaxDisplayRange = 4;

// The editor's settings, saved with the plug-in's state. The editor writes them on the message
// thread while a host may save or load the state on another; each is a value of its own, so
// relaxed order will do.
struct EditorSettings
{
    std::atomic<int> uiWidth { kDefaultEditorWidth };
    std::atomic<int> uiHeight { kDefaultEditorHeight };
    std::atomic<int> analyzerMode { 2 };
    std::atomic<int> analyzerResolution { 2 };
    std::atomic<int> analyzerSpeed { 1 };
    std::atomic<int> analyzerRate { kDefaultAnalyzerRate };
    std::atomic<int> displayRange { 2 };
};

// The other instances' tracks the window compares with this one. It lives as long as the instance,
// so that closing and opening the window keeps it, but is not saved with the state: the tracks
// are known by the ids their instances hold while they live, which a reloaded project does not
// bring back. Message thread only.
struct OtherTracksChoice
{
    std::vector<std::uint64_t> chosen;
    bool showMasking = true;
};
} // namespace velqor
