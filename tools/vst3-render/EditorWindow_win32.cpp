/*
 * Hosts the plug-in's VST3 editor in a plain Win32 window, built only on Windows. runEditor
 * creates the view and a window whose client area matches the view's size, then attaches the view.
 * It alternates pump, which runs the message loop, with savePicture, which copies the client area
 * from the screen into a PNG, and click, which sends a left click to the child window under a
 * point. The program parameter's text is read before the window opens and again after the second
 * picture.
 */
#ifdef _WIN32

#include "EditorWindow.h"

#include "PngFile.h"

#include "public.sdk/source/vst/utility/stringconvert.h"
#include "pluginterfaces/gui/iplugview.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace velqor::render
{
namespace
{
using namespace Steinberg;

// Runs the window's messages for a while, as a host's GUI thread does.
void pump (int ms)
{
    const auto end = GetTickCount64() + static_cast<ULONGLONG> (ms);
    // Messages are drained until the deadline, with 5 ms sleeps between sweeps, so the call lasts
    // about ms even when no message arrives.
    while (GetTickCount64() < end)
    {
        MSG msg;
        while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&msg);
            DispatchMessageW (&msg);
        }
        Sleep (5);
    }
}

// The window's client area as the screen shows it.
void savePicture (HWND window, int width, int height, const std::string& path)
{
    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as the PNG is written.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    POINT origin { 0, 0 };
    ClientToScreen (window, &origin);
    // Copying from the screen's device context at the client origin takes what is visible there,
    // including any window lying over the editor.
    BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // Completes the pending copy before its bits are read.
    GdiFlush();

    std::vector<uint8_t> rgb (static_cast<size_t> (width * height * 3));
    const auto* bgra = static_cast<const uint8_t*> (bits);
    for (size_t i = 0; i < static_cast<size_t> (width * height); ++i)
    {
        rgb[i * 3] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4];
    }
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    writePng (path, width, height, rgb);
}

// A left click where a person's would land: on the deepest window under the point.
void click (HWND window, int x, int y)
{
    POINT point { x, y };
    ClientToScreen (window, &point);
    HWND target = WindowFromPoint (point);
    if (target == nullptr)
        target = window;
    POINT local = point;
    // The point goes to screen coordinates and back into the client coordinates of the window
    // found there, because that child receives the messages.
    ScreenToClient (target, &local);
    const auto position = MAKELPARAM (local.x, local.y);
    SetCursorPos (point.x, point.y);
    SendMessageW (target, WM_MOUSEMOVE, 0, position);
    // Each SendMessageW is handled before it returns; the pumps in between let messages that the
    // handlers post run, as between a real move, press and release.
    pump (100);
    SendMessageW (target, WM_LBUTTONDOWN, MK_LBUTTON, position);
    pump (50);
    SendMessageW (target, WM_LBUTTONUP, 0, position);
}

std::string programText (const HostedModule& plugin)
{
    const auto id = plugin.parameter ("Program").id;
    Vst::String128 text {};
    plugin.controller().getParamStringByValue (id, plugin.controller().getParamNormalized (id), text);
    return Vst::StringConvert::convert (text);
}
} // namespace

EditorRun runEditor (const HostedModule& plugin, int waitMs, int x, int y, const std::string& beforePng, const std::string& afterPng)
{
    // owned adopts the reference createView returns, so the IPtr releases it.
    IPtr<IPlugView> view = owned (plugin.controller().createView (Vst::ViewType::kEditor));
    if (! view || view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue)
        throw std::runtime_error ("the plug-in has no editor for HWND windows");
    ViewRect rect;
    view->getSize (&rect);
    EditorRun run { rect.getWidth(), rect.getHeight(), programText (plugin), {} };

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"vst3-render editor";
    windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
    RegisterClassW (&windowClass);
    RECT frame { 0, 0, run.width, run.height };
    // Grows the rectangle by the frame and caption so that the client area, not the whole window,
    // has the editor's size.
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW (windowClass.lpszClassName, L"Velqor", WS_OVERLAPPEDWINDOW, 0, 0,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        throw std::runtime_error ("cannot create a window");
    ShowWindow (window, SW_SHOW);
    if (view->attached (window, kPlatformTypeHWND) != kResultOk)
        throw std::runtime_error ("the editor does not attach to the window");

    pump (waitMs);
    savePicture (window, run.width, run.height, beforePng);
    click (window, x, y);
    pump (waitMs);
    savePicture (window, run.width, run.height, afterPng);
    run.programAfter = programText (plugin);

    // The view is detached and released while its parent window still exists, and only then is the
    // window destroyed.
    view->removed();
    view = nullptr;
    DestroyWindow (window);
    return run;
}
} // namespace velqor::render

#endif
