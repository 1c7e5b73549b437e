// velqor-host: loads a VST3 bundle the way a DAW does and reports on it, renders audio through it,
// and saves or restores its state. The tests use it to reach the real binary.

#include "AudioFeed.h"
#include "CommandLine.h"
#include "EditorWindow.h"
#include "FactoryInfo.h"
#include "HostedPlugin.h"
#include "Render.h"
#include "TrackList.h"

#include <iostream>

namespace
{
void print (const juce::String& line) { std::cout << line << "\n"; }

juce::String layoutName (const juce::AudioChannelSet& set)
{
    // The set's description is lower-cased for the layout lines.
    return set.getDescription().toLowerCase();
}

void printLayouts (juce::AudioPluginInstance& instance)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();
    // VST3 hosts turn a bus off by deactivating it, not through its layout, so only layouts are asked here.
    const std::pair<juce::AudioChannelSet, juce::AudioChannelSet> layouts[] {
        { stereo, stereo }, { mono, mono }, { mono, stereo }, { stereo, mono }, { surround, surround },
    };
    // This only asks whether the plug-in would take the layout; the layout on entry is put back at
    // the end either way.
    const auto check = [&instance] (const juce::AudioProcessor::BusesLayout& layout)
    {
        return instance.checkBusesLayoutSupported (layout) ? "accepted" : "refused";
    };

    const auto original = instance.getBusesLayout();
    print ("layouts:");
    for (const auto& [in, out] : layouts)
    {
        // Any further bus, such as a side-chain, stays off.
        auto layout = layoutFor (instance, 2, 0);
        // layoutFor with two channels gives stereo main buses and every other bus disabled, and
        // the main pair is then overwritten with the case being asked.
        layout.inputBuses.getReference (0) = in;
        layout.outputBuses.getReference (0) = out;
        print ("  " + layoutName (in) + " -> " + layoutName (out) + ": " + check (layout));
    }
    // A second input bus is treated as the side-chain and asked for in each of three widths while
    // the main buses stay stereo.
    if (instance.getBusCount (true) > 1)
    {
        print ("side-chain input \"" + instance.getBus (true, 1)->getName() + "\", with stereo -> stereo:");
        for (const auto& side : { mono, stereo, surround })
        {
            auto layout = layoutFor (instance, 2, 0);
            layout.inputBuses.getReference (1) = side;
            print ("  " + layoutName (side) + ": " + check (layout));
        }
    }
    // The layout the plug-in had on entry is restored, so later output reflects it.
    instance.setBusesLayout (original);
}

void printPrograms (juce::AudioPluginInstance& instance)
{
    print ("programs: " + juce::String (instance.getNumPrograms()));
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        print ("  " + juce::String (i) + ": " + instance.getProgramName (i));
    print ("current program: " + juce::String (instance.getCurrentProgram()));
}

// One line per parameter: index | name | label | normalised value | value text.
void printParameters (juce::AudioPluginInstance& instance, bool defaults)
{
    const auto& parameters = instance.getParameters();
    print ("parameters: " + juce::String (parameters.size()));
    for (auto* p : parameters)
    {
        // info lists the default values, while params and interact list the current ones. The
        // value is printed with 7 decimals, and its text comes from that same value.
        const float value = defaults ? p->getDefaultValue() : p->getValue();
        print ("  " + juce::String (p->getParameterIndex()) + " | " + p->getName (1024) + " | " + p->getLabel() + " | "
               + juce::String (value, 7) + " | " + p->getText (value, 1024));
    }
}

void printInfo (const HostedPlugin& hosted)
{
    auto& instance = *hosted.instance;
    print ("name: " + hosted.description.name);
    print ("vendor: " + hosted.description.manufacturerName);
    print ("category: " + hosted.description.category);
    print ("version: " + hosted.description.version);
    print ("format: " + hosted.description.pluginFormatName);
    // The class IDs are read from the same bundle the description came from, while the instance is
    // still loaded as that function requires.
    for (const auto& line : describeFactoryClasses (juce::File (hosted.description.fileOrIdentifier)))
        print (line);
    print ("latency: " + juce::String (instance.getLatencySamples()) + " samples");
    print ("tail: " + juce::String (instance.getTailLengthSeconds()) + " s");
    const auto* bypass = instance.getBypassParameter();
    print ("bypass parameter: " + (bypass != nullptr ? bypass->getName (1024) : juce::String ("none")));
    printLayouts (instance);
    printPrograms (instance);
    printParameters (instance, true);
}

bool saveState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    // A failed write is reported on stderr and makes the command exit with 1.
    if (! file.replaceWithData (state.getData(), state.getSize()))
    {
        std::cerr << "velqor-host: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    print ("saved " + juce::String (state.getSize()) + " bytes to " + file.getFullPathName());
    return true;
}

// snapshot and interact: the editor in a real window, as a user sees and uses it.
int showEditor (juce::AudioPluginInstance& instance, const CommandLine& cl)
{
    juce::String error;
    {
        EditorWindow window (instance);
        // With editorClosed nothing is opened and done starts true, so the later steps still run.
        // No snapshot is taken, and the function returns 0 once those steps finish.
        bool done = cl.editorClosed || (cl.editorEmpty ? window.openEmpty (cl.editorSize, error) : window.open (cl.editorSize, error));
        // Declared after window, the feed is destroyed first when the block closes, so audio stops
        // before the editor goes.
        std::unique_ptr<AudioFeed> feed;
        if (done && cl.play.has_value())
        {
            juce::AudioBuffer<float> signal;
            double rate = 0.0;
            done = loadInputAudio (cl, *cl.play, signal, rate, error);
            if (done)
            {
                feed = std::make_unique<AudioFeed> (instance, std::move (signal), rate, cl.blockSize);
                done = feed->start (error);
            }
        }
        if (done)
        {
            // The first wait lets the editor settle before any action. A second wait after actions
            // lets their effects be painted before measuring or capturing.
            window.run (cl.waitMs);
            done = playActions (window, cl.actions, error);
        }
        if (done && ! cl.actions.empty())
            window.run (cl.waitMs);
        if (done && cl.measureMs.has_value())
        {
            const auto load = window.runMeasuringCpu (*cl.measureMs);
            print ("cpu: " + juce::String (load.fractionOfOneCore, 3) + " of one core over " + juce::String (load.milliseconds) + " ms");
        }
        // A snapshot is taken only when a window was actually opened.
        if (done && cl.output.has_value() && ! cl.editorClosed)
            done = saveSnapshot (window, *cl.output, error);
        // Every failure along the chain leaves done false and its message in error, printed once
        // here with exit code 1.
        if (! done)
        {
            std::cerr << "velqor-host: " << error << "\n";
            return 1;
        }
        if (cl.editorClosed)
            return 0;
        print ("editor size: " + juce::String (window.getSize().getWidth()) + "x" + juce::String (window.getSize().getHeight()));
        if (cl.output.has_value())
            print ("saved " + cl.output->getFullPathName());
    }
    // These steps run after the block has closed, so the window and feed are gone before the
    // parameters are printed or the state is saved.
    if (cl.command == "interact")
        printParameters (instance, false);
    if (cl.stateOutput.has_value() && ! saveState (instance, *cl.stateOutput))
        return 1;
    return 0;
}

int run (const CommandLine& cl)
{
    juce::String error;
    auto hosted = loadPlugin (cl.bundle, cl.sampleRate, cl.blockSize, error);
    // A failed load leaves instance null and error filled in by loadPlugin.
    if (hosted.instance == nullptr)
    {
        std::cerr << "velqor-host: " << error << "\n";
        return 1;
    }

    auto& instance = *hosted.instance;
    // Options are applied before any command, so every report sees the state, program and settings
    // asked for.
    if (! applyOptions (instance, cl, error))
    {
        std::cerr << "velqor-host: " << error << "\n";
        return 1;
    }

    // Commands not matched here end with 0 after loading the plug-in and applying options.
    if (cl.command == "info")
        printInfo (hosted);
    else if (cl.command == "params")
        printParameters (instance, false);
    else if (cl.command == "programs")
        printPrograms (instance);
    else if (cl.command == "save-state")
        return saveState (instance, *cl.output) ? 0 : 1;
    else if (cl.command == "render")
    {
        if (! renderToFile (instance, cl, error))
        {
            std::cerr << "velqor-host: " << error << "\n";
            return 1;
        }
        print ("rendered " + cl.output->getFullPathName());
    }
    else if (cl.command == "snapshot" || cl.command == "interact")
        return showEditor (instance, cl);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // No arguments print the usage and exit with 2; a help flag prints it and exits with 0.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << kUsage << "\n" << kActionSyntax;
        return args.isEmpty() ? 2 : 0;
    }

    juce::String error;
    const auto cl = parseCommandLine (args, error);
    if (! cl.has_value())
    {
        std::cerr << "velqor-host: " << error << "\n\n" << kUsage;
        return 2;
    }

    // tracks is answered before the framework is initialised and without loading any plug-in.
    if (cl->command == "tracks")
        return listPublishedTracks (cl->waitMs);
    // Only the editor commands prepare the process for the X display, and they do so before the
    // GUI framework starts.
    if (cl->command == "snapshot" || cl->command == "interact")
        XDisplay::prepareProcess();
    // The initialiser lives until main returns, so it spans the whole run.
    const juce::ScopedJuceInitialiser_GUI framework;
    return run (*cl);
}
