/*
 * Wraps one Xlib connection behind an opaque struct so that Xlib types stay in this file. The
 * constructor opens it and keeps it only if the XTest extension answers, and the other methods use
 * the display without checking isOpen(). Pixels are read with XGetImage on the root window, each
 * colour field scaled to 8 bits. Input goes out as XTest fake events, and each input method
 * flushes so the server gets the event at once.
 */
#include "XDisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

struct XDisplay::Connection
{
    Display* display = nullptr;
};

namespace
{
// Counts trailing zero bits, that is how far a colour field sits above bit 0; a zero mask gives 0.
int lowestBit (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    // Scales the field by its own maximum to 0..255: for a 5-bit red mask 0xf800 the maximum is
    // 31, so a field of 31 gives 255 and 16 gives 131.
    const auto maximum = mask >> lowestBit (mask);
    return static_cast<juce::uint8> (((pixel & mask) >> lowestBit (mask)) * 255ul / maximum);
}
// The framework asks for properties a window manager would create (there is none on Xvfb), and
// the server answers with an error; like the framework's own handler, carry on.
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

void XDisplay::prepareProcess()
{
    XInitThreads();
    XSetErrorHandler (ignoreError);
}

XDisplay::XDisplay() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    // A display without XTest is closed and counted as absent, so isOpen() also covers the
    // fake-event calls.
    if (connection->display != nullptr && ! XTestQueryExtension (connection->display, &event, &error, &major, &minor))
    {
        XCloseDisplay (connection->display);
        connection->display = nullptr;
    }
}

XDisplay::~XDisplay()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XDisplay::isOpen() const noexcept { return connection->display != nullptr; }

juce::Point<int> XDisplay::screenPosition (void* window) const
{
    auto* display = connection->display;
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, reinterpret_cast<::Window> (window), DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y };
}

juce::Image XDisplay::capture (juce::Rectangle<int> area) const
{
    auto* display = connection->display;
    // Waits until the server has handled the requests already sent, so pending drawing is on
    // screen before the pixels are read.
    XSync (display, False);
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                   channel (pixel, image->blue_mask)));
        }
    XDestroyImage (image);
    return result;
}

void XDisplay::focus (void* window) const
{
    XSetInputFocus (connection->display, reinterpret_cast<::Window> (window), RevertToParent, CurrentTime);
    flush();
}

void XDisplay::moveTo (juce::Point<int> screenPoint) const
{
    // Screen -1 moves the pointer on the current screen, in root-window coordinates.
    XTestFakeMotionEvent (connection->display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    flush();
}

void XDisplay::button (int number, bool down) const
{
    XTestFakeButtonEvent (connection->display, static_cast<unsigned int> (number), down ? True : False, CurrentTime);
    flush();
}

bool XDisplay::key (const juce::String& name, bool down) const
{
    const auto symbol = XStringToKeysym (name.toRawUTF8());
    // An unknown name and a symbol with no key on the current map both end in keycode 0, which
    // returns false without sending anything.
    const auto code = symbol != NoSymbol ? XKeysymToKeycode (connection->display, symbol) : 0;
    if (code == 0)
        return false;
    XTestFakeKeyEvent (connection->display, code, down ? True : False, CurrentTime);
    flush();
    return true;
}

bool XDisplay::typeCharacter (juce::juce_wchar character) const
{
    auto* display = connection->display;
    // Latin-1 characters have key symbols equal to their code; the rest are 0x01000000 + code.
    const KeySym symbol = character < 0x100 ? static_cast<KeySym> (character) : 0x01000000ul + static_cast<KeySym> (character);
    const auto code = XKeysymToKeycode (display, symbol);
    if (code == 0)
        return false;

    // Shift is held only when the key's unshifted level gives another symbol and its shifted level
    // gives this one: 'A' shares the 'a' key, so it gets Shift, while 'a' does not.
    const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol && XkbKeycodeToKeysym (display, code, 0, 1) == symbol;
    const auto shift = XKeysymToKeycode (display, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent (display, shift, True, CurrentTime);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (display, shift, False, CurrentTime);
    flush();
    return true;
}

void XDisplay::flush() const { XFlush (connection->display); }
