#pragma once

#include <map>
#include <string>
#include <vector>

struct _XDisplay;
struct _GtkWidget;

// An X window's ID (the X headers stay inside Desktop.cpp: their macros clash with the interfaces').
using WindowId = unsigned long;

struct Point
{
    int x = 0, y = 0;
};

struct Size
{
    int width = 0, height = 0;
};

// The host's own connection to the X server: its top-level windows for the plug-in views, what the
// server shows in them, and a user's pointer played in through the X test extension.
class Desktop
{
public:
    // The kinds of top-level window hosts have: plain Xlib windows that select core key events (as
    // GTK 2 hosts' windows get keys), or GTK 3 windows, which read keys through XInput2.
    enum class WindowKind
    {
        xlib,
        gtk3
    };

    // Call before anything else talks to X: the plug-in uses Xlib from more than one thread.
    static void prepareProcess();

    Desktop();
    ~Desktop();

    Desktop (const Desktop&) = delete;
    Desktop& operator= (const Desktop&) = delete;

    // False without a display, or one without the test extension.
    bool isOpen() const { return display != nullptr; }

    // The kind of the windows created from now on; false if GTK 3 cannot open the display.
    bool setWindowKind (WindowKind kind);

    WindowId createWindow (Point position, Size size) const;
    void destroyWindow (WindowId window) const;
    void resizeWindow (WindowId window, Size size) const;
    Size windowSize (WindowId window) const;

    // What the screen shows over the window, as a binary PPM file (P6).
    bool saveWindowPicture (WindowId window, const std::string& file) const;

    // Window pixels to the screen's; the pointer and its buttons (1 left).
    void movePointer (WindowId window, Point point) const;
    void button (int number, bool down) const;

    // To the screen's bottom-right corner, where no window is.
    void parkPointer() const;

    // Gives the window the keyboard, as a DAW's main window holds it while the user works in it.
    void focus (WindowId window) const;
    // Presses and releases a key named as X names it ("space", "Delete", "Escape").
    bool key (const std::string& name) const;
    // The mapped top-level windows that are not the host's own (the plug-in's menus, for one).
    int foreignTopLevels() const;

    // Reads the events of the host's own windows, keeping the names of the keys each one got.
    void drainEvents() const;
    // The keys the window got since the last call.
    std::vector<std::string> takeKeys (WindowId window) const;

    // For the GTK 3 windows' key handler.
    void keyReceived (WindowId window, const char* name) const;

private:
    _XDisplay* display = nullptr;
    WindowKind windowKind = WindowKind::xlib;
    mutable std::map<WindowId, _GtkWidget*> gtkWindows;
    mutable std::map<WindowId, std::vector<std::string>> keysReceived;
    mutable std::vector<WindowId> ownWindows;
};
