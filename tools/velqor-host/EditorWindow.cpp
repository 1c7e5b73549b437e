#include "EditorWindow.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>

namespace juce
{
// The framework's Linux message loop: dispatches the next event, waiting for one if there is none.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

static const char* const noDisplay = "no X display with the test extension (run under xvfb-run)";

EditorWindow::EditorWindow (juce::AudioPluginInstance& instanceToShow) : instance (instanceToShow) {}

EditorWindow::~EditorWindow()
{
    // The editor refers to its processor: it closes first, with the loop running once more so
    // that the plug-in can finish what closing its view starts.
    if (editor != nullptr)
    {
        editor->removeFromDesktop();
        editor = nullptr;
        run (20);
    }
}

bool EditorWindow::open (std::optional<juce::Rectangle<int>> size, juce::String& error)
{
    if (! display.isOpen())
    {
        error = noDisplay;
        return false;
    }
    if (! instance.hasEditor())
    {
        error = "the plug-in has no editor";
        return false;
    }

    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in did not create its editor";
        return false;
    }
    show (size);
    return true;
}

bool EditorWindow::openEmpty (std::optional<juce::Rectangle<int>> size, juce::String& error)
{
    if (! display.isOpen())
    {
        error = noDisplay;
        return false;
    }
    struct Empty final : juce::Component
    {
        Empty()
        {
            setOpaque (true);
            setSize (1120, 700);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };
    editor = std::make_unique<Empty>();
    show (size);
    return true;
}

void EditorWindow::show (std::optional<juce::Rectangle<int>> size)
{
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    run (50);
    display.focus (editor->getPeer()->getNativeHandle());

    if (size.has_value())
    {
        editor->setSize (size->getWidth(), size->getHeight());
        run (50);
    }
}

void EditorWindow::run (int milliseconds) const
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

EditorWindow::CpuLoad EditorWindow::runMeasuringCpu (int milliseconds) const
{
    const auto processSeconds = [] {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + 1.0e-6 * static_cast<double> (t.tv_usec); };
        return seconds (usage.ru_utime) + seconds (usage.ru_stime);
    };

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    // run() wakes every millisecond to look for work; a DAW's GUI thread sleeps until an event
    // comes, and so does this loop, so that a window with nothing to do costs what it costs. The
    // framework's timers may fire a little early: the wait is renewed until the time is over.
    const auto end = wallStart + std::chrono::milliseconds (milliseconds);
    for (auto now = wallStart; now < end; now = std::chrono::steady_clock::now())
    {
        bool due = false;
        juce::Timer::callAfterDelay (static_cast<int> (std::chrono::ceil<std::chrono::milliseconds> (end - now).count()), [&due] { due = true; });
        while (! due)
            juce::dispatchNextMessageOnSystemQueue (false);
    }
    const double cpuSeconds = processSeconds() - cpuStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    return { cpuSeconds / wall.count(), static_cast<int> (std::lround (wall.count() * 1000.0)) };
}

juce::Rectangle<int> EditorWindow::getSize() const
{
    return editor->getLocalBounds();
}

juce::Point<int> EditorWindow::toScreen (juce::Point<int> windowPoint) const
{
    return display.screenPosition (editor->getPeer()->getNativeHandle()) + windowPoint;
}

juce::Image EditorWindow::capture() const
{
    return display.capture (getSize() + toScreen ({}));
}

bool saveSnapshot (const EditorWindow& window, const juce::File& file, juce::String& error)
{
    // Written beside the target and moved over it whole: a failed write leaves no partial picture.
    const auto image = window.capture();
    juce::TemporaryFile temporary (file);
    bool written = false;
    if (auto stream = temporary.getFile().createOutputStream(); stream != nullptr && image.isValid())
    {
        written = juce::PNGImageFormat().writeImageToStream (image, *stream);
        stream->flush();
        written = written && stream->getStatus().wasOk();
    }
    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write PNG file " + file.getFullPathName();
        return false;
    }
    return true;
}
