/*
 * Turns the arguments after the program name into a CommandLine, checking each option's value and
 * which command each option belongs to. The tracks command is read on a path of its own, with no
 * bundle and only --wait-ms allowed. Every other command takes a bundle, resolved against the
 * working directory, followed by options read strictly as option and value pairs. Rules that tie
 * options to commands are checked only after all pairs are read, so they do not depend on the
 * order the options were given in.
 */
#include "CommandLine.h"

// Printed usage text; it names the commands and options that parseCommandLine reads.
const char* const kUsage = R"(usage: velqor-host COMMAND BUNDLE [OPTIONS]
       velqor-host tracks [--wait-ms N]

Loads a VST3 bundle (such as ~/.vst3/Velqor.vst3) the way a DAW does.

commands:
  info         identity, bus layouts, latency, tail, programs and parameters with their defaults
  params       every parameter's current value after the options below
  programs     the program list and the current program
  save-state   write the instance's saved state to --out FILE
  render       process --in FILE.wav (or a generated --signal) into --out FILE.wav
  snapshot     open the plug-in's editor in a window, let it run, save its picture to --out FILE.png
               and print the editor's size (needs an X display: run under xvfb-run)
  interact     open the editor, play --actions into its window as a user's mouse and keyboard
               would, then print every parameter as params does (and save --out FILE.png if given)
  tracks       without a bundle: list the instances of the current user, in every process, ask
               them for their spectra, as a window showing their tracks does, wait --wait-ms and
               print each: "slot N | name | colour | loudest level at frequency" (or "no
               spectrum yet")

options (applied in this order to the fresh instance):
  --load-state FILE    restore a state written by save-state, as a DAW restores a project
  --program N          select program N
  --analyser MODE      the editor's analyser, which the plug-in keeps in its saved state rather than
                       in a parameter: off, post or pre+post
  --resolution N       the analyser's resolution, kept the same way: 0 to 3, FFT sizes 2048 to
                       16384 (3 is the finest)
  --frame-rate N       the analyser's display rate, kept the same way: 60, 30 or 15 frames a second
  --track-name NAME    tell the instance the name of the host's track it is on
  --track-colour RRGGBB  and that track's colour
  --set NAME=VALUE     set the parameter shown as NAME to VALUE, written as the plug-in shows it
                       (for example "Band 1 Frequency=440", "Band 1 Gain=-3 dB",
                       "Band 1 Shape=Low Cut", "Band 1 Shape=3", "Bypass=on"): a number, or for a
                       switch or choice one of its names or its index; a value that does not read
                       stops with exit code 1, a number outside the range is clamped with a
                       warning; may be repeated

render options:
  --in FILE.wav        input file; its sample rate and channel count are used
  --sidechain FILE.wav feed this mono or stereo file to the plug-in's side-chain input, which stays
                       off without it; its sample rate must be the input's (or --rate), a shorter
                       file is padded with silence and a longer one cut to the input's length
  --signal KIND        without --in: noise (default), impulse, silence or sine:HZ
  --seconds S          length of a generated signal (default 2)
  --rate HZ            sample rate of a generated signal (default 48000)
  --channels N         1 or 2 channels for a generated signal (default 2)
  --block N            samples per processing block (default 512)
  --out FILE.wav       output file, 32-bit float

editor options (snapshot and interact):
  --size WxH           ask the editor for this size (default: the size it opens at)
  --editor closed      snapshot: do not open the editor; the loop runs, plays and measures all the
                       same, which gives the host's own load that a window's load is read against
  --editor empty       snapshot: open the host's window as for the editor, but with nothing of the
                       plug-in in it: what the host's own window costs
  --wait-ms N          let the editor run N milliseconds after opening and after the actions
                       (default 500)
  --play KIND          stream a generated signal of that kind (noise, impulse, silence, sine:HZ; or
                       the --in file) through the plug-in in real time while the editor is open, as a
                       DAW's audio thread does, so that the meter and the analyser move
  --actions "STEPS"    interact: the steps to play, for example
                       --actions "dclick 600,250; drag 600,250 500,300; key Delete"
  --state-out FILE     interact: once the window has closed, write the instance's saved state to
                       FILE, as save-state does
  --measure-ms N       after the waits and the actions, let the editor run N milliseconds more and
                       print the CPU time the whole host process used meanwhile, as a fraction of
                       one core: "cpu: 0.123 of one core over 8000 ms"; the picture is taken after
)";

namespace
{
// "1120x700" into a size of at least one pixel each way.
std::optional<juce::Rectangle<int>> readSize (const juce::String& text)
{
    // Without an 'x' the height is empty, and the size is refused.
    const auto width = text.upToFirstOccurrenceOf ("x", false, false);
    const auto height = text.fromFirstOccurrenceOf ("x", false, false);
    // Each side must be one to five digits and at least 1: "1120x700" passes, while "0x700",
    // "1120x" and "-5x5" fail.
    for (const auto& number : { width, height })
        if (number.isEmpty() || ! number.containsOnly ("0123456789") || number.getIntValue() < 1 || number.length() > 5)
            return std::nullopt;
    return juce::Rectangle<int> (width.getIntValue(), height.getIntValue());
}

// A whole number from `lowest` to `highest`, written with digits only.
std::optional<int> readWholeNumber (const juce::String& text, int lowest, int highest)
{
    // Allowing at most nine digits keeps getIntValue within int range before the bounds are
    // checked.
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
        return std::nullopt;
    const int number = text.getIntValue();
    if (number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// An option's value is stored as its index in these lists; --analyser matches ignoring case, while
// --frame-rate must match exactly.
const juce::StringArray analyserModeNames { "off", "post", "pre+post" };
const juce::StringArray analyserRateNames { "60", "30", "15" };
} // namespace

std::optional<CommandLine> parseCommandLine (const juce::StringArray& args, juce::String& error)
{
    // tracks is the only command without a bundle, so it is read before a bundle is required.
    if (args.size() >= 1 && args[0] == "tracks")
    {
        CommandLine cl;
        cl.command = args[0];
        if (args.size() == 1)
            return cl;
        // The wait must be a whole number from 0 to one hour in milliseconds; anything else, or
        // any other extra arguments, is an error.
        if (args.size() == 3 && args[1] == "--wait-ms" && readWholeNumber (args[2], 0, 3600 * 1000).has_value())
        {
            cl.waitMs = args[2].getIntValue();
            return cl;
        }
        error = "tracks takes only --wait-ms N";
        return std::nullopt;
    }
    if (args.size() < 2)
    {
        error = "missing command or bundle";
        return std::nullopt;
    }

    CommandLine cl;
    cl.command = args[0];
    // A relative path is taken from the working directory.
    cl.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);

    // Only these commands are known here, since tracks was handled above.
    if (! juce::StringArray { "info", "params", "programs", "save-state", "render", "snapshot", "interact" }.contains (cl.command))
    {
        error = "unknown command: " + cl.command;
        return std::nullopt;
    }

    // Options start after the command and bundle. A repeated option overwrites its earlier value,
    // except --set, which adds another setting in order.
    for (int i = 2; i < args.size(); ++i)
    {
        const auto option = args[i];
        // Every option takes exactly one value, so an option standing alone at the end is an
        // error.
        if (i + 1 >= args.size())
        {
            error = "option " + option + " needs a value";
            return std::nullopt;
        }
        // i steps past the value here, so the next pass starts at the next option.
        const auto value = args[++i];
        const auto file = [&value] { return juce::File::getCurrentWorkingDirectory().getChildFile (value); };
        // These three readings are made for every value whatever the option is; each branch below
        // uses only its own.
        const auto size = readSize (value);
        const auto resolution = readWholeNumber (value, 0, 3);
        const auto measureMs = readWholeNumber (value, 1, 3600 * 1000);

        // The first branch whose option and value both fit is taken, and a known option whose
        // value fails its check, such as --channels 3 or --wait-ms -1, reaches the bad-option
        // error. --set splits at the first '=' and trims both sides, so "Band 1 Gain = -3 dB"
        // gives ("Band 1 Gain", "-3 dB"). --track-colour gets full alpha added, so ff8000 becomes
        // 0xffff8000.
        if (option == "--load-state")
            cl.stateToLoad = file();
        else if (option == "--program" && value.containsOnly ("-0123456789"))
            cl.program = value.getIntValue();
        else if (option == "--analyser" && analyserModeNames.contains (value, true))
            cl.analyserMode = analyserModeNames.indexOf (value, true);
        else if (option == "--resolution" && resolution.has_value())
            cl.analyserResolution = resolution;
        else if (option == "--frame-rate" && analyserRateNames.contains (value))
            cl.analyserRate = analyserRateNames.indexOf (value);
        else if (option == "--editor" && value == "closed")
            cl.editorClosed = true;
        else if (option == "--editor" && value == "empty")
            cl.editorEmpty = true;
        else if (option == "--set" && value.contains ("="))
            cl.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                      value.fromFirstOccurrenceOf ("=", false, false).trim());
        else if (option == "--track-name")
            cl.trackName = value;
        else if (option == "--track-colour" && value.length() == 6 && value.containsOnly ("0123456789abcdefABCDEF"))
            cl.trackColour = juce::Colour (0xff000000u | static_cast<juce::uint32> (value.getHexValue32()));
        else if (option == "--out")
            cl.output = file();
        else if (option == "--in")
            cl.input = file();
        else if (option == "--sidechain")
            cl.sideChain = file();
        else if (option == "--signal")
            cl.signal = value;
        else if (option == "--seconds" && value.getDoubleValue() > 0.0)
            cl.seconds = value.getDoubleValue();
        else if (option == "--rate" && value.getDoubleValue() >= 8000.0)
            cl.sampleRate = value.getDoubleValue();
        else if (option == "--channels" && (value == "1" || value == "2"))
            cl.channels = value.getIntValue();
        else if (option == "--block" && value.getIntValue() > 0)
            cl.blockSize = value.getIntValue();
        else if (option == "--size" && size.has_value())
            cl.editorSize = size;
        else if (option == "--wait-ms" && value.containsOnly ("0123456789") && value.isNotEmpty())
            cl.waitMs = value.getIntValue();
        else if (option == "--play")
            cl.play = value;
        else if (option == "--state-out")
            cl.stateOutput = file();
        else if (option == "--measure-ms" && measureMs.has_value())
            cl.measureMs = measureMs;
        else if (option == "--actions")
        {
            // parseActions fills error with the step it could not read, and that message is passed
            // on as it is; a repeated --actions replaces the earlier steps.
            auto actions = parseActions (value, error);
            if (! actions.has_value())
                return std::nullopt;
            cl.actions = std::move (*actions);
        }
        else
        {
            error = "bad option: " + option + " " + value;
            return std::nullopt;
        }
    }

    // save-state, render and snapshot must write somewhere, while for interact --out is optional.
    if ((cl.command == "save-state" || cl.command == "render" || cl.command == "snapshot") && ! cl.output.has_value())
    {
        error = cl.command + " needs --out FILE";
        return std::nullopt;
    }
    // An option meant for one command is refused under any other command rather than ignored.
    if (cl.sideChain.has_value() && cl.command != "render")
    {
        error = "--sidechain is for render";
        return std::nullopt;
    }
    if (cl.stateOutput.has_value() && cl.command != "interact")
    {
        error = "--state-out is for interact";
        return std::nullopt;
    }
    // When both --editor forms are given, the message names closed.
    if ((cl.editorClosed || cl.editorEmpty) && cl.command != "snapshot")
    {
        error = cl.editorClosed ? "--editor closed is for snapshot" : "--editor empty is for snapshot";
        return std::nullopt;
    }
    // interact without steps would have nothing to play, so it is refused.
    if (cl.command == "interact" && cl.actions.empty())
    {
        error = "interact needs --actions \"STEPS\"";
        return std::nullopt;
    }
    return cl;
}
