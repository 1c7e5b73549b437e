/*
 * Drives an X server for the test host over its own Xlib connection, which is given up unless the
 * XTest extension is present. It creates top-level windows as plain Xlib windows or as GTK 3
 * windows. GTK windows are also recorded in gtkWindows, so destroy and resize take the GTK path,
 * and every window goes into ownWindows, so foreignTopLevels can skip them. Keys reach
 * keysReceived through onGtkKey for GTK windows and through drainEvents for Xlib ones, and
 * takeKeys hands them out. Pointer, button and key input is played in through XTest, and
 * saveWindowPicture copies the screen's pixels over a window into a PPM file.
 */
#include "Desktop.h"

#include <X11/Xlib.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// A plug-in's own X calls may fail (no window manager answers on a bare server); carry on, as DAWs do.
int ignoreError (Display*, XErrorEvent*) { return 0; }

// Counts the zero bits below a mask's lowest set bit: 0xFF00 gives 8, and a zero mask gives 0.
int lowestBit (unsigned long mask)
{
    int shift = 0;
    for (; mask != 0 && (mask & 1ul) == 0; mask >>= 1)
        ++shift;
    return shift;
}

// Scales the pixel's field under the mask to 0..255. With mask 0xF800 the field maximum is 31, so
// 31 maps to 255 and 16 maps to 16*255/31 = 131. A zero mask returns 0 instead of dividing by
// zero.
unsigned char channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const auto maximum = mask >> lowestBit (mask);
    return static_cast<unsigned char> (((pixel & mask) >> lowestBit (mask)) * 255ul / maximum);
}

// Deleters so that the image and the file are freed on every return path of saveWindowPicture.
struct ImageDestroyer
{
    void operator() (XImage* image) const { XDestroyImage (image); }
};

struct FileCloser
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};

// Dispatches pending GTK events without blocking and stops when an iteration finds nothing to do.
void runGtk()
{
    while (g_main_context_iteration (nullptr, FALSE))
    {
    }
}

// The Desktop arrives as the signal's user data; returning TRUE ends GTK's further handling of the
// key.
gboolean onGtkKey (GtkWidget* widget, GdkEventKey* event, gpointer desktop)
{
    static_cast<const Desktop*> (desktop)->keyReceived (gdk_x11_window_get_xid (gtk_widget_get_window (widget)), gdk_keyval_name (event->keyval));
    return TRUE;
}
} // namespace

void Desktop::prepareProcess()
{
    // XInitThreads must come before every other Xlib call in the process, which is why this is
    // static and kept apart from the constructor.
    XInitThreads();
    XSetErrorHandler (ignoreError);
}

Desktop::Desktop() : display (XOpenDisplay (nullptr))
{
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTest no input can be played in, so the connection is closed and isOpen reports
    // false.
    if (display != nullptr && ! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
    }
}

Desktop::~Desktop()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool Desktop::setWindowKind (WindowKind kind)
{
    // Choosing xlib always succeeds; GTK is initialised only when GTK 3 windows are asked for.
    if (kind == WindowKind::gtk3 && ! gtk_init_check (nullptr, nullptr))
        return false;
    windowKind = kind;
    return true;
}

WindowId Desktop::createWindow (Point position, Size size) const
{
    if (windowKind == WindowKind::gtk3)
    {
        auto* widget = gtk_window_new (GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated (GTK_WINDOW (widget), FALSE);
        gtk_window_set_default_size (GTK_WINDOW (widget), size.width, size.height);
        gtk_window_move (GTK_WINDOW (widget), position.x, position.y);
        gtk_widget_add_events (widget, GDK_KEY_PRESS_MASK);
        g_signal_connect (widget, "key-press-event", G_CALLBACK (onGtkKey), const_cast<Desktop*> (this));
        gtk_widget_show (widget);
        // Showing the widget and running its events gives it a GDK window whose X ID can be read,
        // and the sync lets the server catch up before that ID is used on this connection.
        runGtk();
        gdk_display_sync (gdk_display_get_default());
        const WindowId window = gdk_x11_window_get_xid (gtk_widget_get_window (widget));
        // Both containers are mutable, so this const method can still record the window.
        gtkWindows[window] = widget;
        ownWindows.push_back (window);
        return window;
    }

    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), position.x, position.y,
                                             static_cast<unsigned> (size.width), static_cast<unsigned> (size.height), 0,
                                             BlackPixel (display, screen), BlackPixel (display, screen));
    // A DAW's window takes the keys that reach it: its key commands.
    XSelectInput (display, window, KeyPressMask);
    ownWindows.push_back (window);
    XMapWindow (display, window);
    // The sync waits until the server has processed the create and map requests, before the caller
    // uses the window.
    XSync (display, False);
    return window;
}

void Desktop::destroyWindow (WindowId window) const
{
    // Removed from ownWindows first, so a destroyed window no longer counts as the host's own in
    // foreignTopLevels.
    ownWindows.erase (std::remove (ownWindows.begin(), ownWindows.end(), window), ownWindows.end());
    if (const auto gtk = gtkWindows.find (window); gtk != gtkWindows.end())
    {
        gtk_widget_destroy (gtk->second);
        gtkWindows.erase (gtk);
        runGtk();
        gdk_display_sync (gdk_display_get_default());
        return;
    }
    XDestroyWindow (display, window);
    XSync (display, False);
}

void Desktop::resizeWindow (WindowId window, Size size) const
{
    if (const auto gtk = gtkWindows.find (window); gtk != gtkWindows.end())
    {
        // GTK resizes over GDK's own connection, so both connections are synced before windowSize
        // reads the geometry on this one.
        gtk_window_resize (GTK_WINDOW (gtk->second), size.width, size.height);
        runGtk();
        gdk_display_sync (gdk_display_get_default());
        XSync (display, False);
        return;
    }
    XResizeWindow (display, window, static_cast<unsigned> (size.width), static_cast<unsigned> (size.height));
    XSync (display, False);
}

Size Desktop::windowSize (WindowId window) const
{
    WindowId root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // If the query fails the sizes stay 0, giving a 0 by 0 Size; the border width is not included.
    XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth);
    return { static_cast<int> (width), static_cast<int> (height) };
}

bool Desktop::saveWindowPicture (WindowId window, const std::string& file) const
{
    XSync (display, False);
    const auto size = windowSize (window);
    int x = 0, y = 0;
    WindowId child = 0;
    // The window's origin in root coordinates locates the region to copy from the root window.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);

    // From the root window: what the screen shows there, the plug-in's own windows inside included.
    std::unique_ptr<XImage, ImageDestroyer> image (XGetImage (display, DefaultRootWindow (display), x, y,
                                                             static_cast<unsigned> (size.width),
                                                             static_cast<unsigned> (size.height), AllPlanes, ZPixmap));
    std::unique_ptr<std::FILE, FileCloser> out (std::fopen (file.c_str(), "wb"));
    if (image == nullptr || out == nullptr)
        return false;

    std::vector<unsigned char> rgb;
    rgb.reserve (static_cast<size_t> (size.width) * static_cast<size_t> (size.height) * 3);
    for (int row = 0; row < size.height; ++row)
        for (int column = 0; column < size.width; ++column)
        {
            // XGetPixel hides the image's byte order and depth; the masks then pull out each
            // channel.
            const auto pixel = XGetPixel (image.get(), column, row);
            rgb.push_back (channel (pixel, image->red_mask));
            rgb.push_back (channel (pixel, image->green_mask));
            rgb.push_back (channel (pixel, image->blue_mask));
        }
    // Binary PPM: the text header, then the RGB triples row by row; a 2 by 1 window writes 6 bytes
    // after the header.
    std::fprintf (out.get(), "P6\n%d %d\n255\n", size.width, size.height);
    // Success needs every byte written and a successful flush; the result of fclose, called from
    // FileCloser, is not checked.
    return std::fwrite (rgb.data(), 1, rgb.size(), out.get()) == rgb.size() && std::fflush (out.get()) == 0;
}

void Desktop::movePointer (WindowId window, Point point) const
{
    int x = 0, y = 0;
    WindowId child = 0;
    // Window points become screen points: (10, 20) in a window whose origin is at (100, 50) on the
    // root moves the pointer to (110, 70).
    XTranslateCoordinates (display, window, DefaultRootWindow (display), point.x, point.y, &x, &y, &child);
    // XFlush sends the fake event without waiting for the server to act on it.
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XFlush (display);
}

void Desktop::button (int number, bool down) const
{
    XTestFakeButtonEvent (display, static_cast<unsigned> (number), down ? True : False, CurrentTime);
    XFlush (display);
}

void Desktop::parkPointer() const
{
    const auto screen = DefaultScreen (display);
    // The last pixel of the default screen, one in from the right and bottom edges.
    XTestFakeMotionEvent (display, screen, DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1, CurrentTime);
    XFlush (display);
}

void Desktop::keyReceived (WindowId window, const char* name) const
{
    // A null key name is stored as "?", so each key press still leaves one entry.
    keysReceived[window].push_back (name != nullptr ? name : "?");
}

void Desktop::drainEvents() const
{
    // GTK windows' keys arrive through onGtkKey while their events run. The loop then reads this
    // connection's queue, where only the Xlib windows select key events.
    if (! gtkWindows.empty())
        runGtk();
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        // Index 0 of the keysym list names the unshifted key, so Shift+a is recorded as "a".
        if (event.type == KeyPress)
            keyReceived (event.xkey.window, XKeysymToString (XLookupKeysym (&event.xkey, 0)));
    }
}

std::vector<std::string> Desktop::takeKeys (WindowId window) const
{
    // Draining first puts keys still waiting in the queues into the list; erasing the entry starts
    // the window's next list empty.
    drainEvents();
    auto keys = std::move (keysReceived[window]);
    keysReceived.erase (window);
    return keys;
}

void Desktop::focus (WindowId window) const
{
    // If the window goes away, focus reverts to its parent.
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);
}

bool Desktop::key (const std::string& name) const
{
    const auto symbol = XStringToKeysym (name.c_str());
    // Names X does not know, and keysyms with no key in the current keyboard map, give code 0 and
    // return false without sending anything.
    const auto code = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
    if (code == 0)
        return false;
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    XFlush (display);
    return true;
}

int Desktop::foreignTopLevels() const
{
    WindowId root = 0, parent = 0;
    WindowId* children = nullptr;
    unsigned count = 0;
    // Counts only the root's direct children that are viewable and not in ownWindows; a failed
    // query counts none.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    int foreign = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (std::find (ownWindows.begin(), ownWindows.end(), children[i]) == ownWindows.end()
            && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            ++foreign;
    }
    // XQueryTree allocates the child list, which has to be freed with XFree.
    if (children != nullptr)
        XFree (children);
    return foreign;
}
