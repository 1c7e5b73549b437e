#pragma once

#include "XDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

// The plug-in's own editor shown the way a DAW shows it: the framework's VST3 hosting creates the
// plug-in's view inside a top-level window on the X server, and the message loop runs so that the
// editor's timers tick. Pixels are read back from the server, input is played in through it.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& instance);
    ~EditorWindow();

    // Opens the editor at the screen's top-left corner, asking for `size` if given.
    bool open (std::optional<juce::Rectangle<int>> size, juce::String& error);
    // Opens the same window with nothing of the plug-in in it, at `size` or the editor's usual
    // size: what the host's own window costs, which an editor's cost is read against.
    bool openEmpty (std::optional<juce::Rectangle<int>> size, juce::String& error);

    // Runs the message loop (timers, repaints, input) for this long.
    void run (int milliseconds) const;

    struct CpuLoad
    {
        double fractionOfOneCore;
        int milliseconds; // as the wall clock measured the run
    };

    // Runs the message loop for this long and measures the CPU time the whole process used
    // meanwhile, on every thread: the plug-in's timers and painting, and the audio feed if any.
    CpuLoad runMeasuringCpu (int milliseconds) const;

    juce::Rectangle<int> getSize() const;
    juce::Point<int> toScreen (juce::Point<int> windowPoint) const;
    const XDisplay& getDisplay() const noexcept { return display; }

    // What the screen shows over the window, menus open above it included.
    juce::Image capture() const;

private:
    juce::AudioPluginInstance& instance;
    XDisplay display;
    void show (std::optional<juce::Rectangle<int>> size);

    std::unique_ptr<juce::Component> editor;
};

// Writes the window's picture as a PNG file.
bool saveSnapshot (const EditorWindow& window, const juce::File& file, juce::String& error);
