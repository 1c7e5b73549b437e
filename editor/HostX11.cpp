#include "editor/HostX11.h"

#ifdef __linux__
 // The framework's own X connection and symbols: event masks belong to the connection that set them.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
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
        peer->grabFocus();
        return;
    }

    ::Window focus = 0;
    int revert = 0;
    x->xGetInputFocus (display, &focus, &revert);
    if (focus != 0 && focus != PointerRoot && isWithin (display, focus, window))
        x->xSetInputFocus (display, hostTopLevel (display, window), RevertToParent, CurrentTime);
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
    juce::XWindowSystemUtilities::ScopedXLock lock;

    const auto keyCode = x->xKeysymToKeycode (display, keySymbolOf (key.getKeyCode()));
    if (keyCode == 0)
        return false;

    const auto modifiers = key.getModifiers();
    const auto target = hostTopLevel (display, window);
    XEvent event {};
    auto& k = event.xkey;
    k.display = display;
    k.window = target;
    k.root = x->xDefaultRootWindow (display);
    k.time = CurrentTime;
    k.same_screen = True;
    k.keycode = keyCode;
    k.state = (modifiers.isShiftDown() ? ShiftMask : 0u) | (modifiers.isCtrlDown() ? ControlMask : 0u)
            | (modifiers.isAltDown() ? Mod1Mask : 0u);
    // X's KeyPress and KeyRelease event types; the framework's headers take back the first name.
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
} // namespace velqor
