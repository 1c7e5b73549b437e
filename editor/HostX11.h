#pragma once

namespace juce
{
class Component;
class KeyPress;
}

namespace velqor
{
// Where the keys go while the editor sits in a Linux host's window. The framework takes the X
// input focus on every click into the editor and selects key events on its window, so that keys
// meant for the host (Space above all) would stop in the editor, even while the pointer only rests
// over it. The editor holds the keyboard only while it needs keys: otherwise its window selects no
// key events, so the X server passes them on to the host's window, and an input focus the framework
// took goes back to the host's top-level window. Elsewhere this does nothing.
namespace hostx11
{
void hold (juce::Component& editor, bool needsKeys);

// Passes a key the editor does not use on to the host, as the host would have had it without the
// editor in the way: the editor stops holding the keyboard, until the next click into it, and the
// key is played again for the host. Returns whether it was passed on.
bool forward (juce::Component& editor, const juce::KeyPress& key);

// Hands on X events that Xlib already holds. It reads events off the connection while answering
// other calls (a pointer or focus query); the host's run loop wakes only for new data on the
// connection, so those would wait, a last pointer movement among them, until the next arrives.
void dispatchQueuedEvents();

// Paints what the editor's window owes now, in the wakeup of the editor's own refresh, instead of
// from the window's timer: that would wake the host's GUI thread a second time for each refresh.
void paintNow (juce::Component& editor);
}
} // namespace velqor
