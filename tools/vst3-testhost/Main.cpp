// vst3-testhost: hosts a VST3 bundle's editors the way Linux DAWs do, without the framework the
// plug-in is built on, and plays a script of steps into them, printing what it observes.

#include "Instance.h"
#include "Module.h"
#include "PluginWindow.h"
#include "RunLoop.h"
#include "Desktop.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

using namespace Steinberg;

namespace
{
// Printed to standard error when the argument count is wrong. Each verb listed here is dispatched
// either by Session::play or by playOnInstance, so adding a step means changing the text and the
// dispatch together.
const char* const kUsage = R"(usage: vst3-testhost BUNDLE SCRIPT

Loads the bundle's module, then plays the script's steps (separated by ";") and prints what it
observes. Every plug-in window gets the one shared run loop; it runs for a moment after every step.
Needs an X display with the test extension (run under xvfb-run).

  windows KIND          the kind of host window opened from now on: xlib (the default; core key
                        events, as GTK 2 hosts such as Ardour get them) or gtk3 (keys read through
                        XInput2)
  new NAME              make an instance as Ardour does: component and controller, the handler
                        given before they are connected, active; a restart request for a new
                        latency, new buses or a reload deactivates and re-activates it
  open NAME [SCALE]     open its editor in a window of its own; SCALE: content scale set before
                        the view is attached
  close NAME ORDER      close the window; ORDER: removed-first (removed(), then setFrame(nullptr))
                        or frame-first (the reverse)
  scale NAME FACTOR     set the open view's content scale
  size NAME             print the view's size and whether it can be resized
  constrain NAME WxH    print the size the view's checkSizeConstraint makes of WxH
  resize NAME WxH       resize the window as a user does: checked size, window, onSize
  frame NAME            print the size the plug-in last asked for and the window's size
  snap NAME FILE        save what the window shows as a PPM picture
  move NAME X,Y         move the pointer to window pixel X,Y (also press, release, click, dclick;
                        rclick clicks the right button)
  drag NAME X,Y X2,Y2   press, move there in steps, release
  wheel NAME X,Y N      turn the wheel N steps over X,Y: positive away from the user
  park                  move the pointer off every window
  focus NAME            give NAME's window the keyboard, as a DAW's window holds it
  key KEY               press and release a key named as X names it (space, Delete, Escape)
  keys NAME             print the keys NAME's window got since the last look (or none)
  popups                print how many top-level windows that are not the host's are showing
  set NAME TITLE=VALUE  set a parameter's normalised value as automation: on the controller, and
                        on the processor in the next block of a stream
  save NAME FILE        save the component's state (load NAME FILE restores it)
  drop-controller NAME  terminate and release the controller, with its view still open
  gestures NAME         print the edit gestures the controller reported
  play NAME HZ          stream a sine of HZ through the processor in real time from now on
  audio NAME            print the largest step and bend of the streamed output so far
  restarts NAME         print the restart requests and the re-activations they caused
  tail NAME             print the tail the processor reports, in samples
  loop                  print what the run loop holds, and how often it has called the handlers
  threads               print how often the process's threads have gone to sleep so far, summed by
                        thread name (each sleep is a wake-up to come)
  delete NAME           close the window (removed-first) and release the instance
  wait MS               run the loop for MS milliseconds
)";

// How long the run loop runs after each step, and before instances are released, so that windows
// and the plug-in's timers handle what the step caused. Pointer moves also wait this long before
// buttons are pressed.
constexpr std::chrono::milliseconds kAfterStep { 20 };
// How long a click holds the button, and the gap between the clicks of a double-click.
constexpr std::chrono::milliseconds kClickStep { 30 };

// Four places on a 2560x1700 desktop where default-sized windows do not overlap.
constexpr std::array<Point, 4> kWindowPlaces { { { 0, 0 }, { 1200, 0 }, { 0, 760 }, { 1200, 760 } } };

// Thrown by every parsing or action failure in a step. main catches it, prints the step with its
// message, and exits with status 1, so no later step runs.
struct StepError
{
    std::string message;
};

// Separators are not merged, and getline drops one trailing empty part. For example, "a;;b" gives
// "a", "", "b", while "a;b;" gives "a", "b". An empty text gives no parts at all.
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream (text);
    while (std::getline (stream, part, separator))
        parts.push_back (part);
    return parts;
}

// Strips spaces, tabs and newlines from both ends. For example, "  open a \n" becomes "open a". A
// text that is all blanks gives an empty string rather than npos arithmetic.
std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\n");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\n") - first + 1);
}

// The whole text must parse as one number. Leading blanks are skipped by >>, but anything after
// the number leaves the stream short of eof. So "12" passes, while "12px", "12 " and "" throw.
// Callers trim first for that reason.
template <typename Number>
Number readNumber (const std::string& text)
{
    std::istringstream stream (text);
    Number value {};
    stream >> value;
    if (text.empty() || stream.fail() || ! stream.eof())
        throw StepError { "not a number: " + text };
    return value;
}

// "X,Y" or "WxH"
std::pair<int, int> readPair (const std::string& text, char separator)
{
    // Exactly two parts are required, and each must be an integer. For example, "-5,10" gives (-5,
    // 10), and "3x" fails because splitting on 'x' leaves only "3".
    const auto parts = split (text, separator);
    if (parts.size() != 2)
        throw StepError { "expected two numbers separated by '" + std::string (1, separator) + "': " + text };
    return { readNumber<int> (parts[0]), readNumber<int> (parts[1]) };
}

// "name=count, ..." of the voluntary context switches of the process's threads, by thread name.
std::string threadSleeps()
{
    // Reads each thread's comm and status under /proc/self/task and adds up its
    // voluntary_ctxt_switches line. Threads that share a name fall into one entry. The map keeps
    // the printed names sorted.
    std::map<std::string, long> sleeps;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream commFile (task.path() / "comm"), statusFile (task.path() / "status");
        std::string name, line;
        std::getline (commFile, name);
        while (std::getline (statusFile, line))
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                sleeps[name] += std::stol (line.substr (line.find (':') + 1));
    }

    std::string text;
    // Only the first entry goes without a leading ", ".
    for (const auto& [name, count] : sleeps)
        text += (text.empty() ? "" : ", ") + name + "=" + std::to_string (count);
    return text;
}

// Formats a size as width "x" height, for example "400x300", matching the WxH form that steps
// take.
std::string describe (Size size) { return std::to_string (size.width) + "x" + std::to_string (size.height); }

// Reads the whole file in binary, so state bytes pass through unchanged. An empty file gives an
// empty vector, which loadState then decides on.
std::vector<char> readFile (const std::string& file)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
        throw StepError { "cannot read " + file };
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Holds everything a script touches, keyed by the names the script gives. It holds the one run
// loop and host application shared by all instances, the instances, and at most one open window
// per instance name.
class Session
{
public:
    // owned() takes the reference each new object starts with, so the IPtr holds it without adding
    // a second one.
    Session (const Module& loaded, Desktop& shownOn) : module (loaded), desktop (shownOn), runLoop (owned (new RunLoop())), host (owned (new HostApplication())) {}

    ~Session()
    {
        // Windows first: a view refers to its controller and processor.
        windows.clear();
        // Lets the loop process the windows' teardown before the instances are released below.
        runFor (kAfterStep);
        instances.clear();
    }

    Session (const Session&) = delete;
    Session& operator= (const Session&) = delete;

    // Splits a step into verb, name and the rest. For example, "drag a 1,2 3,4" gives verb "drag",
    // name "a" and rest "1,2 3,4". For "wait 100" the number lands in name. A thrown StepError
    // skips the closing runFor.
    void play (const std::string& step)
    {
        std::istringstream words (step);
        std::string verb, name;
        words >> verb >> name;
        std::string rest;
        std::getline (words, rest);
        rest = trim (rest);

        // These verbs name no instance; every other verb goes to playOnInstance, which requires an
        // instance or window of that name.
        if (verb == "wait")
            runFor (std::chrono::milliseconds (readNumber<int> (name)));
        else if (verb == "windows")
        {
            if (name != "xlib" && name != "gtk3")
                throw StepError { "windows are xlib or gtk3, not " + name };
            if (! desktop.setWindowKind (name == "gtk3" ? Desktop::WindowKind::gtk3 : Desktop::WindowKind::xlib))
                throw StepError { "GTK 3 cannot open the display" };
        }
        else if (verb == "park")
            desktop.parkPointer();
        else if (verb == "key")
        {
            if (! desktop.key (name))
                throw StepError { "no key named " + name };
        }
        else if (verb == "popups")
            std::cout << "popups: " << desktop.foreignTopLevels() << "\n";
        else if (verb == "loop")
            std::cout << "loop: " << runLoop->descriptorCount() << " descriptors, " << runLoop->timerCount() << " timers, "
                      << runLoop->handlerCallCount() << " handler calls\n";
        else if (verb == "threads")
            std::cout << "threads: " << threadSleeps() << "\n";
        else if (verb == "new")
            newInstance (name);
        else
            playOnInstance (verb, name, rest);
        runFor (kAfterStep);
    }

private:
    // place is the index into kWindowPlaces this window was given, kept so later windows can be
    // placed after it.
    struct OpenWindow
    {
        std::unique_ptr<PluginWindow> window;
        size_t place;
    };

    void runFor (std::chrono::milliseconds duration)
    {
        // The desktop's pending events are drained through the callback handed to the run loop, so
        // X events are handled while the plug-in's loop work runs.
        runLoop->run (duration, [this] { desktop.drainEvents(); });
    }

    void newInstance (const std::string& name)
    {
        // A name is refused while an instance holds it. After delete erases it, the name can be
        // used again.
        if (name.empty() || instances.count (name) != 0)
            throw StepError { "give each instance a new name" };
        std::string error;
        // On failure create returns null and leaves the reason in error.
        auto instance = Instance::create (module, *host, error);
        if (instance == nullptr)
            throw StepError { error };
        instances[name] = std::move (instance);
    }

    Instance& instanceNamed (const std::string& name)
    {
        const auto it = instances.find (name);
        if (it == instances.end())
            throw StepError { "no instance named " + name };
        return *it->second;
    }

    PluginWindow& windowOf (const std::string& name)
    {
        const auto it = windows.find (name);
        if (it == windows.end())
            throw StepError { name + " has no open window" };
        return *it->second.window;
    }

    // getController is null after dropController, so steps that need the controller fail with a
    // message instead of dereferencing null.
    Vst::IEditController& controllerOf (const std::string& name)
    {
        auto* controller = instanceNamed (name).getController();
        if (controller == nullptr)
            throw StepError { "the controller of " + name + " was dropped" };
        return *controller;
    }

    void open (const std::string& name, const std::string& scaleText)
    {
        if (windows.count (name) != 0)
            throw StepError { name + " already has an open window" };
        std::optional<float> scale;
        if (! scaleText.empty())
            scale = readNumber<float> (scaleText);

        // Takes one past the highest place in use, not the lowest free one. With windows at places
        // 0 and 2, the next gets 3. Place 4 wraps to kWindowPlaces[0] through the modulo, so a
        // fifth window lands on the first.
        size_t place = 0;
        for (const auto& entry : windows)
            place = std::max (place, entry.second.place + 1);
        std::string error;
        // scale stays empty when no SCALE was given, so PluginWindow::open sets no content scale
        // in that case.
        auto window = PluginWindow::open (controllerOf (name), desktop, *runLoop, kWindowPlaces[place % kWindowPlaces.size()], scale, error);
        if (window == nullptr)
            throw StepError { error };
        // The window is recorded only after it opened, so a failed open leaves no entry behind.
        windows[name] = { std::move (window), place };
    }

    void close (const std::string& name, const std::string& order)
    {
        if (order != "removed-first" && order != "frame-first")
            throw StepError { "close order is removed-first or frame-first, not " + order };
        // The window is closed in the requested order first; erasing the entry afterwards then
        // destroys the PluginWindow.
        windowOf (name).close (order == "removed-first" ? CloseOrder::removedFirst : CloseOrder::frameFirst);
        windows.erase (name);
    }

    // The loop runs after the move so the motion is delivered before any button. A dclick is two
    // press and release pairs, each half held for kClickStep. press and release only change button
    // 1's state; the caller's closing runFor delivers it.
    void pointer (const std::string& verb, const std::string& name, const std::string& at)
    {
        const auto [x, y] = readPair (at, ',');
        const auto window = windowOf (name).getWindow();
        desktop.movePointer (window, { x, y });
        runFor (kAfterStep);
        // Click counts: dclick gives 2, click and rclick give 1, and move, press and release give
        // 0. Only rclick uses button 3.
        const int clicks = verb == "dclick" ? 2 : verb == "click" || verb == "rclick" ? 1 : 0;
        const int button = verb == "rclick" ? 3 : 1;
        for (int i = 0; i < clicks; ++i)
        {
            desktop.button (button, true);
            runFor (kClickStep);
            desktop.button (button, false);
            runFor (kClickStep);
        }
        if (verb == "press" || verb == "release")
            desktop.button (1, verb == "press");
    }

    void drag (const std::string& name, const std::string& fromTo)
    {
        // Split on single spaces, so two spaces between the ends make three parts and the step
        // fails.
        const auto ends = split (trim (fromTo), ' ');
        if (ends.size() != 2)
            throw StepError { "drag takes X,Y X2,Y2" };
        const auto [x0, y0] = readPair (ends[0], ',');
        const auto [x1, y1] = readPair (ends[1], ',');
        const auto window = windowOf (name).getWindow();
        // Each intermediate point uses integer division, and the last step lands exactly on X2,Y2.
        // For example, from 0,0 to 10,0 step 1 gives x 0, step 2 gives x 1, and step 20 gives x
        // 10. The whole drag takes about 21 × kClickStep.
        constexpr int steps = 20;
        desktop.movePointer (window, { x0, y0 });
        runFor (kAfterStep);
        desktop.button (1, true);
        for (int i = 1; i <= steps; ++i)
        {
            runFor (kClickStep);
            desktop.movePointer (window, { x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps });
        }
        runFor (kClickStep);
        desktop.button (1, false);
    }

    void wheel (const std::string& name, const std::string& atTurns)
    {
        const auto parts = split (trim (atTurns), ' ');
        if (parts.size() != 2)
            throw StepError { "wheel takes X,Y N" };
        const auto [x, y] = readPair (parts[0], ',');
        // A zero count only moves the pointer. A negative count turns toward the user using button
        // 5.
        const auto turns = readNumber<int> (parts[1]);
        desktop.movePointer (windowOf (name).getWindow(), { x, y });
        // X reports the wheel as buttons 4 (away from the user) and 5.
        for (int i = 0; i < std::abs (turns); ++i)
        {
            runFor (kAfterStep);
            // Press and release go out back to back with no loop run between them, while the loop
            // runs before each notch.
            desktop.button (turns > 0 ? 4 : 5, true);
            desktop.button (turns > 0 ? 4 : 5, false);
        }
    }

    void printAudio (const std::string& name)
    {
        // Empty until play has started a stream on this instance.
        const auto measured = instanceNamed (name).measureStream();
        if (! measured.has_value())
            throw StepError { name + " streams no audio" };
        std::cout << "audio " << name << ": " << measured->samples << " samples, largest step " << measured->largestStep
                  << ", largest bend " << measured->largestBend << " at sample " << measured->largestBendAt << "\n";
    }

    void set (const std::string& name, const std::string& assignment)
    {
        // The last '=' splits the assignment, so a title may itself contain '='. For example, "Mix
        // = 0.5" gives the title "Mix" and the value 0.5. The value is passed on without a range
        // check here.
        const auto equals = assignment.rfind ('=');
        if (equals == std::string::npos)
            throw StepError { "set takes TITLE=VALUE" };
        const auto title = trim (assignment.substr (0, equals));
        const auto id = instanceNamed (name).findParameter (title);
        if (! id.has_value())
            throw StepError { "no parameter titled " + title };
        const auto value = readNumber<double> (trim (assignment.substr (equals + 1)));
        // The controller gets the value at once; edited queues the same value for the processor's
        // next block.
        controllerOf (name).setParamNormalized (*id, value);
        // As automation: the processor hears it in the next block.
        instanceNamed (name).edited (*id, value);
    }

    void printSize (const std::string& name)
    {
        auto& view = windowOf (name).getView();
        ViewRect rect;
        // getSize fills the rect with the view's current size; the result code is not checked, so
        // a view that fails leaves the default rect.
        view.getSize (&rect);
        std::cout << "size " << name << ": " << describe (sizeOf (rect)) << "\n";
        std::cout << "can resize " << name << ": " << (view.canResize() == kResultTrue ? "yes" : "no") << "\n";
    }

    // The totals sum all parameters. Then each parameter whose begin count differs from its end
    // count is listed by title; performed counts are not compared.
    void printGestures (const std::string& name)
    {
        const auto& instance = instanceNamed (name);
        const auto counts = instance.getGestures().snapshot();
        ComponentHandler::Counts total;
        for (const auto& entry : counts)
        {
            total.begun += entry.second.begun;
            total.performed += entry.second.performed;
            total.ended += entry.second.ended;
        }
        std::cout << "gestures " << name << ": begun " << total.begun << ", performed " << total.performed << ", ended " << total.ended << "\n";
        for (const auto& [id, count] : counts)
            if (count.begun != count.ended)
                std::cout << "unbalanced gesture " << name << ": " << instance.parameterTitle (id) << " begun " << count.begun
                          << ", ended " << count.ended << "\n";
    }

    void playOnInstance (const std::string& verb, const std::string& name, const std::string& rest)
    {
        if (verb == "open")
            open (name, rest);
        else if (verb == "close")
            close (name, rest);
        else if (verb == "scale")
        {
            if (! windowOf (name).setContentScale (readNumber<float> (rest)))
                throw StepError { "the view does not take a content scale" };
        }
        else if (verb == "size")
            printSize (name);
        else if (verb == "constrain")
        {
            const auto [width, height] = readPair (rest, 'x');
            ViewRect rect (0, 0, width, height);
            // The rect starts at the asked size and is printed as checkSizeConstraint left it. Its
            // return value is ignored.
            windowOf (name).getView().checkSizeConstraint (&rect);
            std::cout << "constrain " << name << " " << rest << ": " << describe (sizeOf (rect)) << "\n";
        }
        else if (verb == "resize")
        {
            const auto [width, height] = readPair (rest, 'x');
            // Prints the size resizeTo reports, which can differ from the asked WxH after the
            // view's constraint.
            std::cout << "resized " << name << ": " << describe (windowOf (name).resizeTo ({ width, height })) << "\n";
        }
        else if (verb == "frame")
        {
            const auto& window = windowOf (name);
            // Empty if the plug-in has never asked for a size, which prints "nothing".
            const auto requested = window.lastRequest();
            std::cout << "frame " << name << ": asked " << (requested.has_value() ? describe (*requested) : "nothing")
                      << ", window " << describe (window.windowSize()) << "\n";
        }
        else if (verb == "snap")
        {
            if (! desktop.saveWindowPicture (windowOf (name).getWindow(), rest))
                throw StepError { "cannot save the picture to " + rest };
            std::cout << "snap " << name << ": " << rest << "\n";
        }
        else if (verb == "focus")
            desktop.focus (windowOf (name).getWindow());
        else if (verb == "keys")
        {
            // takeKeys hands over the keys collected since the last look, so each key is printed
            // once.
            const auto keys = desktop.takeKeys (windowOf (name).getWindow());
            std::cout << "keys " << name << ":";
            for (const auto& key : keys)
                std::cout << " " << key;
            std::cout << (keys.empty() ? " none\n" : "\n");
        }
        else if (verb == "move" || verb == "press" || verb == "release" || verb == "click" || verb == "dclick" || verb == "rclick")
            pointer (verb, name, rest);
        else if (verb == "set")
            set (name, rest);
        else if (verb == "save")
        {
            std::vector<char> state;
            // Fails if the instance cannot save or the file cannot be written. The temporary
            // ofstream is flushed and closed at the end of the statement.
            if (! instanceNamed (name).saveState (state) || ! std::ofstream (rest, std::ios::binary).write (state.data(), static_cast<std::streamsize> (state.size())))
                throw StepError { "cannot save the state of " + name + " to " + rest };
        }
        else if (verb == "load")
        {
            // The whole file is handed to loadState as one state blob.
            if (! instanceNamed (name).loadState (readFile (rest)))
                throw StepError { name + " did not take the state in " + rest };
        }
        else if (verb == "drop-controller")
            instanceNamed (name).dropController();
        else if (verb == "gestures")
            printGestures (name);
        else if (verb == "play")
            instanceNamed (name).play (readNumber<double> (rest));
        else if (verb == "audio")
            printAudio (name);
        else if (verb == "restarts")
        {
            const auto& instance = instanceNamed (name);
            std::cout << "restarts " << name << ": " << instance.restartRequests() << " requests, " << instance.reactivations()
                      << " re-activations\n";
        }
        else if (verb == "tail")
            std::cout << "tail " << name << ": " << instanceNamed (name).tailSamples() << "\n";
        else if (verb == "drag")
            drag (name, rest);
        else if (verb == "wheel")
            wheel (name, rest);
        else if (verb == "delete")
        {
            // Called only to throw when the name is unknown. The window goes first and the loop
            // runs before the instance is released, in the same order as ~Session.
            instanceNamed (name);
            windows.erase (name);
            runFor (kAfterStep);
            instances.erase (name);
        }
        else
            throw StepError { "unknown step: " + verb };
    }

    // Borrowed from main, which keeps the module alive for the session's lifetime.
    const Module& module;
    Desktop& desktop;
    IPtr<RunLoop> runLoop;
    IPtr<HostApplication> host;
    std::map<std::string, std::unique_ptr<Instance>> instances;
    std::map<std::string, OpenWindow> windows;
};
} // namespace

int main (int argc, char* argv[])
{
    // Exit status 2 means usage, 1 means a setup or step failure, and 0 means every step played.
    if (argc != 3)
    {
        std::cerr << kUsage;
        return 2;
    }

    Desktop::prepareProcess();
    Desktop desktop;
    if (! desktop.isOpen())
    {
        std::cerr << "vst3-testhost: no X display with the test extension (run under xvfb-run)\n";
        return 1;
    }

    std::string error;
    const auto module = Module::load (argv[1], error);
    if (module == nullptr)
    {
        std::cerr << "vst3-testhost: " << error << "\n";
        return 1;
    }

    {
        // The inner block ends the session, closing windows and releasing instances, before "done"
        // is printed and while module and desktop still exist. An early return inside it unwinds
        // the same way.
        Session session (*module, desktop);
        // The script is split on ';' with no escape, so no step can contain one. Blank parts are
        // skipped.
        for (const auto& part : split (argv[2], ';'))
        {
            const auto step = trim (part);
            if (step.empty())
                continue;
            try
            {
                session.play (step);
            }
            catch (const StepError& failure)
            {
                // The first failing step ends the script; whatever earlier steps printed has
                // already been written.
                std::cerr << "vst3-testhost: " << step << ": " << failure.message << "\n";
                return 1;
            }
        }
    }
    std::cout << "done\n";
    return 0;
}
