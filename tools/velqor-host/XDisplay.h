#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

// A connection of our own to the X server that shows the editor: reads pixels back from the
// screen and plays synthetic input through the X test extension, as a user's mouse and keyboard
// would. The X11 headers stay inside XDisplay.cpp, since their macros clash with the framework's.
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();

    // Call first thing in a process that shows windows, before any X call: makes Xlib safe for
    // threads and keeps an error reply from ending the process. The framework does both only for
    // its own applications, never for a command-line tool; a DAW does them for its plug-ins.
    static void prepareProcess();

    // False when there is no display to connect to or it lacks the test extension.
    bool isOpen() const noexcept;

    // Where the window's top-left corner lies on the screen.
    juce::Point<int> screenPosition (void* window) const;

    // What the screen shows in this area: the editor's window with every window inside it and any
    // menu open above it.
    juce::Image capture (juce::Rectangle<int> screenArea) const;

    // Gives the window the keyboard focus, as a window manager does with a window it shows.
    void focus (void* window) const;

    void moveTo (juce::Point<int> screenPoint) const;
    void button (int number, bool down) const; // 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down

    // A key named as X names it ("Delete", "Return", "a", "Alt_L"); false if there is no such key.
    bool key (const juce::String& name, bool down) const;

    // Presses and releases the keys that type this character on the server's keyboard map, with
    // Shift where the map needs it; false if no key types it.
    bool typeCharacter (juce::juce_wchar character) const;

    void flush() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
