/*
 * Shows a plug-in's editor view in a top-level X11 window that Desktop creates. The Frame serves
 * as the view's IPlugFrame: it forwards IRunLoop queries to the shared loop and passes the
 * plug-in's resize requests to the window. open sets up the view in a fixed order: create the
 * view, set its frame, set the optional scale, read its size, create the window, then attach.
 * close reverses this in either of two host orders and detaches the Frame, so any later requests
 * are refused.
 */
#include "PluginWindow.h"

using namespace Steinberg;

Size sizeOf (const ViewRect& rect) { return { rect.getWidth(), rect.getHeight() }; }

Frame::Frame (PluginWindow& w, RunLoop& loop) : window (&w), runLoop (&loop) {}

tresult PLUGIN_API Frame::queryInterface (const TUID interfaceId, void** object)
{
    // The plug-in finds the host's run loop by querying the frame for IRunLoop.
    if (FUnknownPrivate::iidEqual (interfaceId, Linux::IRunLoop::iid))
        return runLoop->queryInterface (interfaceId, object);
    return ComObject::queryInterface (interfaceId, object);
}

tresult PLUGIN_API Frame::resizeView (IPlugView* view, ViewRect* newSize)
{
    // window is null after detach(), so requests made after close are rejected.
    if (window == nullptr || view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    return window->handleResizeRequest (view, *newSize) ? kResultTrue : kResultFalse;
}

PluginWindow::PluginWindow (const Desktop& s, RunLoop& runLoop) : desktop (s), frame (owned (new Frame (*this, runLoop))) {}

std::unique_ptr<PluginWindow> PluginWindow::open (Vst::IEditController& controller, const Desktop& desktop, RunLoop& runLoop,
                                                  Point position, std::optional<float> scale, std::string& error)
{
    // Every early return destroys the window object, whose close() releases whatever was set up so
    // far.
    std::unique_ptr<PluginWindow> result (new PluginWindow (desktop, runLoop));
    result->view = owned (controller.createView (Vst::ViewType::kEditor));
    // Only views that embed into an X11 window ID are accepted.
    if (result->view == nullptr || result->view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the controller made no editor view for X11";
        return nullptr;
    }
    // The frame is set before scaling and attaching, so the view can already request resizes and
    // reach the run loop.
    result->view->setFrame (result->frame);
    if (scale.has_value() && ! result->setContentScale (*scale))
    {
        error = "the view does not take a content scale";
        return nullptr;
    }

    ViewRect rect;
    if (result->view->getSize (&rect) != kResultTrue || rect.getWidth() <= 0 || rect.getHeight() <= 0)
    {
        error = "the view reports no size";
        return nullptr;
    }
    // The window is made exactly at the size the view reports.
    result->window = desktop.createWindow (position, sizeOf (rect));
    if (result->view->attached (reinterpret_cast<void*> (result->window), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        error = "the view did not attach to the window";
        return nullptr;
    }
    return result;
}

PluginWindow::~PluginWindow()
{
    close (CloseOrder::removedFirst);
}

void PluginWindow::close (CloseOrder order)
{
    if (view != nullptr)
    {
        // removed() is called only when a window exists, and the enum chooses whether it comes
        // before or after the frame is cleared.
        if (window != 0 && order == CloseOrder::removedFirst)
            view->removed();
        view->setFrame (nullptr);
        if (window != 0 && order == CloseOrder::frameFirst)
            view->removed();
        view = nullptr;
    }
    // The frame is detached even without a view. A second close() only repeats this step.
    frame->detach();
    if (window != 0)
        desktop.destroyWindow (window);
    window = 0;
}

bool PluginWindow::setContentScale (float factor) const
{
    const auto scaling = queryAs<IPlugViewContentScaleSupport> (view);
    return scaling != nullptr && scaling->setContentScaleFactor (factor) == kResultTrue;
}

Size PluginWindow::resizeTo (Size size) const
{
    // checkSizeConstraint may rewrite rect in place, and whatever it leaves is used. If the view
    // narrows a 500x300 request to 480x300, the window and onSize both get 480x300, and 480x300 is
    // returned.
    ViewRect rect (0, 0, size.width, size.height);
    view->checkSizeConstraint (&rect);
    desktop.resizeWindow (window, sizeOf (rect));
    view->onSize (&rect);
    return sizeOf (rect);
}

bool PluginWindow::handleResizeRequest (IPlugView* requester, const ViewRect& size)
{
    // Only requests from this window's own view with a positive size are accepted.
    if (requester != view.get() || size.getWidth() <= 0 || size.getHeight() <= 0)
        return false;
    // Recorded even before the window exists, for example when setContentScale during open
    // triggers a request. In that case only the view is told.
    requested = sizeOf (size);
    if (window != 0)
        desktop.resizeWindow (window, sizeOf (size));
    // onSize takes a mutable pointer, so it gets a copy of the const request.
    ViewRect rect = size;
    view->onSize (&rect);
    return true;
}
