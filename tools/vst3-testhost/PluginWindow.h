#pragma once

#include "ComObject.h"
#include "RunLoop.h"
#include "Desktop.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <memory>
#include <optional>
#include <string>

class PluginWindow;

// The frame the host gives a view: it resizes the view's window when the plug-in asks, and it
// hands out the host's one shared run loop.
class Frame final : public ComObject<Steinberg::IPlugFrame>
{
public:
    Frame (PluginWindow& window, RunLoop& runLoop);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // The window is gone: later requests are refused.
    void detach() { window = nullptr; }

private:
    PluginWindow* window;
    Steinberg::IPtr<RunLoop> runLoop;
};

// How a host closes a view: Ardour calls removed() and then setFrame (nullptr); others the reverse.
enum class CloseOrder { removedFirst, frameFirst };

// A plug-in view shown in a top-level window of the host's own.
class PluginWindow
{
public:
    // Creates the controller's editor view and sets its frame; `scale`, if given, is set before the
    // view is attached. Then the window is made at the view's size and the view attached to it.
    static std::unique_ptr<PluginWindow> open (Steinberg::Vst::IEditController& controller, const Desktop& desktop,
                                               RunLoop& runLoop, Point position, std::optional<float> scale,
                                               std::string& error);
    ~PluginWindow();

    PluginWindow (const PluginWindow&) = delete;
    PluginWindow& operator= (const PluginWindow&) = delete;

    void close (CloseOrder order);

    Steinberg::IPlugView& getView() const { return *view; }
    bool setContentScale (float factor) const;

    // As a user's drag on the window's edge ends: asks the view for an allowed size, resizes the
    // window and tells the view.
    Size resizeTo (Size size) const;

    Size windowSize() const { return desktop.windowSize (window); }
    std::optional<Size> lastRequest() const { return requested; }
    WindowId getWindow() const { return window; }

private:
    friend class Frame;
    PluginWindow (const Desktop& desktop, RunLoop& runLoop);

    // The plug-in asked for this size through the frame.
    bool handleResizeRequest (Steinberg::IPlugView* view, const Steinberg::ViewRect& size);

    const Desktop& desktop;
    Steinberg::IPtr<Frame> frame;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    WindowId window = 0;
    std::optional<Size> requested;
};

Size sizeOf (const Steinberg::ViewRect& rect);
