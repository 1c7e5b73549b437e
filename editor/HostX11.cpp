#include "editor/HostX11.h"

#ifdef __linux__
 // The framework's own X connection and symbols: event masks belong to the connection that set them.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <atomic>
 #include <dlfcn.h>
#endif

namespace velqor
{
#if JUCE_LINUX
namespace
{
bool hasProperty (::Display* display, ::Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool found = juce::X11Symbols::getInstance()->xGetWindowProperty (display, window, property, 0, 0, False, AnyPropertyType,
                                                                           &type, &format, &items, &remaining, &data) == Success
                    && type != None;
    if (data != nullptr)
        juce::X11Symbols::getInstance()->xFree (data);
    return found;
}

// The host's top-level window around the editor: the outermost one a window manager gave a state,
// or without a window manager the outermost below the root.
::Window hostTopLevel (::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wmState = x->xInternAtom (display, "WM_STATE", True);
    ::Window topLevel = 0, outermost = window;
    for (auto current = window;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, current, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            x->xFree (children);
        if (current != window && wmState != None && hasProperty (display, current, wmState))
            topLevel = current;
        if (parent == 0 || parent == root)
            break;
        outermost = current = parent;
    }
    return topLevel != 0 ? topLevel : outermost;
}

// The X key symbol of a key as the framework names it: the keys outside Latin-1 carry the low
// byte of their symbol and a flag; Backspace, Tab, Return and Escape only the low byte.
KeySym keySymbolOf (int keyCode)
{
    constexpr int extendedKey = 0x10000000;
    if ((keyCode & extendedKey) != 0)
        return static_cast<KeySym> (0xff00 | (keyCode & 0xff));
    if (keyCode == 0x08 || keyCode == 0x09 || keyCode == 0x0d || keyCode == 0x1b)
        return static_cast<KeySym> (0xff00 | keyCode);
    return static_cast<KeySym> (keyCode);
}

// Calls the framework's X library does not offer: found in the library it loaded, and in the X
// test library where there is one.
struct XCalls
{
    using WireToEvent = Bool (*) (::Display*, XEvent*, void*);
    WireToEvent (*setWireToEvent) (::Display*, int, WireToEvent) = nullptr;
    int (*queryKeymap) (::Display*, char[32]) = nullptr;
    int (*fakeKeyEvent) (::Display*, unsigned int, Bool, unsigned long) = nullptr;
    Bool (*queryTestExtension) (::Display*, int*, int*, int*, int*) = nullptr;

    // Whether keys can be played through the X test extension on this display.
    bool canFakeKeys (::Display* display) const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return fakeKeyEvent != nullptr && queryTestExtension != nullptr && queryTestExtension (display, &event, &error, &major, &minor);
    }

    static const XCalls& get()
    {
        static const XCalls calls;
        return calls;
    }

private:
    XCalls()
    {
        if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD))
        {
            setWireToEvent = reinterpret_cast<decltype (setWireToEvent)> (dlsym (xlib, "XESetWireToEvent"));
            queryKeymap = reinterpret_cast<decltype (queryKeymap)> (dlsym (xlib, "XQueryKeymap"));
        }
        if (auto* xtest = dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL))
        {
            fakeKeyEvent = reinterpret_cast<decltype (fakeKeyEvent)> (dlsym (xtest, "XTestFakeKeyEvent"));
            queryTestExtension = reinterpret_cast<decltype (queryTestExtension)> (dlsym (xtest, "XTestQueryExtension"));
        }
    }
};

// The server time of the last key or button event the framework's connection read. Focus handed
// back with it loses to any focus change the user made since (a click elsewhere, alt-tab), which
// CurrentTime would override.
std::atomic<unsigned long> lastInputTime { 0 };
// X's KeyPress, KeyRelease, ButtonPress and ButtonRelease event types (the framework's headers
// take back some of their names).
constexpr int kFirstInputEvent = 2, kLastInputEvent = 5;
std::array<XCalls::WireToEvent, kLastInputEvent + 1> xlibConverters {};

Bool noteInputTime (::Display* display, XEvent* event, void* wire)
{
    const auto converted = xlibConverters[static_cast<size_t> (reinterpret_cast<const unsigned char*> (wire)[0] & 0x7f)] (display, event, wire);
    if (converted)
        lastInputTime = event->xkey.time; // key and button events keep their time in the same place
    return converted;
}

// Xlib turns each event off the wire into an XEvent through a converter per type; ours notes the
// time of input events on the way.
void watchInputTimes (::Display* display)
{
    static ::Display* watched = nullptr;
    const auto& calls = XCalls::get();
    if (watched == display || calls.setWireToEvent == nullptr)
        return;
    watched = display;
    for (int type = kFirstInputEvent; type <= kLastInputEvent; ++type)
        xlibConverters[static_cast<size_t> (type)] = calls.setWireToEvent (display, type, noteInputTime);
}

unsigned long inputTime()
{
    const auto time = lastInputTime.load();
    return time != 0 ? time : CurrentTime;
}

bool isWithin (::Display* display, ::Window inner, ::Window outer)
{
    auto* x = juce::X11Symbols::getInstance();
    for (auto current = inner; current != 0;)
    {
        if (current == outer)
            return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, current, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            x->xFree (children);
        current = parent == root ? 0 : parent;
    }
    return false;
}
} // namespace
#endif

void hostx11::hold (juce::Component& editor, bool needsKeys)
{
   #if JUCE_LINUX
    auto* peer = editor.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;

    auto* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
    juce::XWindowSystemUtilities::ScopedXLock lock;

    XWindowAttributes attributes {};
    if (x->xGetWindowAttributes (display, window, &attributes) == 0)
        return;

    constexpr long keyEvents = KeyPressMask | KeyReleaseMask;
    const long mask = needsKeys ? (attributes.your_event_mask | keyEvents) : (attributes.your_event_mask & ~keyEvents);
    if (mask != attributes.your_event_mask)
        x->xSelectInput (display, window, mask);

    if (needsKeys)
    {
        watchInputTimes (display);
        peer->grabFocus();
        return;
    }

    ::Window focus = 0;
    int revert = 0;
    x->xGetInputFocus (display, &focus, &revert);
    if (focus != 0 && focus != PointerRoot && isWithin (display, focus, window))
        x->xSetInputFocus (display, hostTopLevel (display, window), RevertToParent, inputTime());
    x->xFlush (display);
   #else
    juce::ignoreUnused (editor, needsKeys);
   #endif
}

bool hostx11::forward (juce::Component& editor, const juce::KeyPress& key)
{
   #if JUCE_LINUX
    auto* peer = editor.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return false;

    auto* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window> (peer->getNativeHandle());
    KeyCode keyCode = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        keyCode = x->xKeysymToKeycode (display, keySymbolOf (key.getKeyCode()));
    }
    if (keyCode == 0)
        return false;

    // A host window that reads keys through XInput2 (GTK 3, for one) takes no sent key event. So
    // the editor gives the keyboard back, until the next click into it, and the key is played again
    // through the X test extension, reaching whoever has the keyboard now as a typed key would.
    hold (editor, false);
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto& calls = XCalls::get();
    if (calls.canFakeKeys (display))
    {
        calls.fakeKeyEvent (display, keyCode, True, CurrentTime);
        // A key still held is let go by the user, to the host; a key already let go, by us.
        char keys[32] {};
        if (calls.queryKeymap == nullptr || calls.queryKeymap (display, keys) == 0 || (keys[keyCode / 8] & (1 << (keyCode % 8))) == 0)
            calls.fakeKeyEvent (display, keyCode, False, CurrentTime);
        x->xFlush (display);
        return true;
    }

    // Without the test extension: sent to the host's top-level window, which hosts that read core
    // key events take.
    const auto modifiers = key.getModifiers();
    const auto target = hostTopLevel (display, window);
    XEvent event {};
    auto& k = event.xkey;
    k.display = display;
    k.window = target;
    k.root = x->xDefaultRootWindow (display);
    k.time = inputTime();
    k.same_screen = True;
    k.keycode = keyCode;
    k.state = (modifiers.isShiftDown() ? ShiftMask : 0u) | (modifiers.isCtrlDown() ? ControlMask : 0u)
            | (modifiers.isAltDown() ? Mod1Mask : 0u);
    constexpr int keyPressEvent = 2, keyReleaseEvent = 3;
    for (const auto type : { keyPressEvent, keyReleaseEvent })
    {
        k.type = type;
        x->xSendEvent (display, target, True, type == keyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
    }
    x->xFlush (display);
    return true;
   #else
    juce::ignoreUnused (editor, key);
    return false;
   #endif
}

void hostx11::dispatchQueuedEvents()
{
   #if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;

    auto* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x->xEventsQueued (display, QueuedAlready);
    }
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
   #endif
}

void hostx11::paintNow (juce::Component& editor)
{
   #if JUCE_LINUX
    if (auto* peer = editor.getPeer())
        peer->performAnyPendingRepaintsNow();
   #else
    juce::ignoreUnused (editor);
   #endif
}
} // namespace velqor
