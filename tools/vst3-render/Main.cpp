// vst3-render: renders a table of settings through a VST3 module and reads and writes its state,
// through the VST3 interfaces alone. It builds for Linux and for Windows from this one source, so
// that the Linux and the Windows module can be compared on identical input and identical calls.

#include "EditorWindow.h"
#include "HostedModule.h"

#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velqor::render
{
namespace
{
using namespace Steinberg;

constexpr double kSampleRate = 48000.0;
constexpr int32 kBlockFrames = 512;
constexpr int kBlocks = 120;
constexpr int32 kChannels = 2;

// One setting of a case: at the start of block `block`, the parameter titled `title` is set to
// the value the plug-in shows as `text` ("Program" takes the program's index).
struct Setting
{
    int block = 0;
    std::string title, text;
};

struct Case
{
    std::string name;
    std::vector<Setting> settings;
};

// A line is "NAME: [@BLOCK:]TITLE=VALUE; ..."; blank lines and lines starting with # are skipped.
std::vector<Case> readCases (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    const auto trim = [] (std::string s)
    {
        const auto first = s.find_first_not_of (" \t\r");
        const auto last = s.find_last_not_of (" \t\r");
        return first == std::string::npos ? std::string() : s.substr (first, last - first + 1);
    };
    std::vector<Case> cases;
    for (std::string line; std::getline (in, line);)
    {
        line = trim (line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto colon = line.find (':');
        if (colon == std::string::npos)
            throw std::runtime_error ("a case without a name: " + line);
        Case c { trim (line.substr (0, colon)), {} };
        std::stringstream rest (line.substr (colon + 1));
        for (std::string item; std::getline (rest, item, ';');)
        {
            item = trim (item);
            if (item.empty())
                continue;
            Setting s;
            if (item[0] == '@')
            {
                const auto end = item.find (':');
                s.block = std::stoi (item.substr (1, end - 1));
                item = trim (item.substr (end + 1));
            }
            const auto equals = item.find ('=');
            if (equals == std::string::npos)
                throw std::runtime_error ("a setting without a value: " + item);
            s.title = trim (item.substr (0, equals));
            s.text = trim (item.substr (equals + 1));
            c.settings.push_back (s);
        }
        cases.push_back (c);
    }
    return cases;
}

Vst::ParamValue normalisedValue (const HostedModule& plugin, const Setting& setting)
{
    const auto info = plugin.parameter (setting.title);
    if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        return info.stepCount > 0 ? std::stod (setting.text) / info.stepCount : 0.0;
    Vst::ParamValue value = 0;
    Vst::String128 text {};
    Vst::StringConvert::convert (setting.text, text);
    if (plugin.controller().getParamValueByString (info.id, text, value) != kResultOk)
        throw std::runtime_error ("\"" + setting.text + "\" is no value of " + setting.title);
    return value;
}

// The input: two channels of white noise from a fixed generator, the same on every platform.
std::vector<float> makeInput()
{
    std::vector<float> samples (static_cast<size_t> (kBlocks * kBlockFrames * kChannels));
    uint32_t state = 0x2545F491u;
    for (auto& sample : samples)
    {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float> (static_cast<int32_t> (state >> 8) - (1 << 23)) / static_cast<float> (1 << 25);
    }
    return samples;
}

void writeFile (const std::string& path, const char* data, size_t size)
{
    std::ofstream out (path, std::ios::binary);
    out.write (data, static_cast<std::streamsize> (size));
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}

std::vector<char> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("cannot read " + path);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Renders one case from a fresh instance; writes NAME.f32 (interleaved samples) and NAME.state.
void renderCase (const std::string& bundle, const Case& c, const std::vector<float>& input, const std::string& outDir)
{
    HostedModule plugin (bundle);
    std::map<int, std::vector<std::pair<Vst::ParamID, Vst::ParamValue>>> changesByBlock;
    for (const auto& s : c.settings)
        changesByBlock[s.block].emplace_back (plugin.parameter (s.title).id, normalisedValue (plugin, s));

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    plugin.processor().setBusArrangements (&stereo, 1, &stereo, 1);
    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, kBlockFrames, kSampleRate };
    if (plugin.processor().setupProcessing (setup) != kResultOk)
        throw std::runtime_error ("setupProcessing failed");
    // The main buses as a DAW uses them: the plug-in leaves an inactive bus alone.
    plugin.component().activateBus (Vst::kAudio, Vst::kInput, 0, true);
    plugin.component().activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    plugin.component().setActive (true);
    plugin.processor().setProcessing (true);

    Vst::HostProcessData data;
    data.prepare (plugin.component(), kBlockFrames, Vst::kSample32);
    Vst::ParameterChanges changes;
    data.inputParameterChanges = &changes;

    std::vector<float> output (input.size());
    for (int block = 0; block < kBlocks; ++block)
    {
        changes.clearQueue();
        for (const auto& [id, value] : changesByBlock[block])
        {
            int32 index = 0;
            if (auto* queue = changes.addParameterData (id, index))
                queue->addPoint (0, value, index);
            plugin.controller().setParamNormalized (id, value);
        }
        const auto offset = static_cast<size_t> (block * kBlockFrames * kChannels);
        for (int32 ch = 0; ch < kChannels; ++ch)
            for (int32 i = 0; i < kBlockFrames; ++i)
                data.inputs[0].channelBuffers32[ch][i] = input[offset + static_cast<size_t> (i * kChannels + ch)];
        data.numSamples = kBlockFrames;
        if (plugin.processor().process (data) != kResultOk)
            throw std::runtime_error ("process failed in block " + std::to_string (block));
        for (int32 ch = 0; ch < kChannels; ++ch)
            for (int32 i = 0; i < kBlockFrames; ++i)
                output[offset + static_cast<size_t> (i * kChannels + ch)] = data.outputs[0].channelBuffers32[ch][i];
    }

    plugin.processor().setProcessing (false);
    plugin.component().setActive (false);
    data.unprepare();

    // Noise at a quarter of full scale comes out neither silent nor wild, whatever the case sets:
    // anything else means the plug-in did not process the buffers handed to it.
    float peak = 0;
    for (const auto sample : output)
        peak = std::isfinite (sample) ? std::max (peak, std::abs (sample)) : std::numeric_limits<float>::infinity();
    if (! (peak > 1.0e-3f && peak < 16.0f))
        throw std::runtime_error (c.name + ": the output's peak is " + std::to_string (peak));
    std::cout << c.name << ": peak " << peak << "\n";

    writeFile (outDir + "/" + c.name + ".f32", reinterpret_cast<const char*> (output.data()), output.size() * sizeof (float));
    const auto state = plugin.saveState();
    writeFile (outDir + "/" + c.name + ".state", state.data(), state.size());
}

// Every parameter after loading a state into a fresh instance: "TITLE = NORMALISED (TEXT)", one a
// line, after a line "# FILE NAME".
void printParameters (const std::string& bundle, const std::string& statePath)
{
    HostedModule plugin (bundle);
    plugin.loadState (readFile (statePath));
    std::cout << "# " << statePath.substr (statePath.find_last_of ("/\\") + 1) << "\n";
    for (const auto& info : plugin.parameters())
    {
        const auto value = plugin.controller().getParamNormalized (info.id);
        Vst::String128 text {};
        plugin.controller().getParamStringByValue (info.id, value, text);
        char number[32];
        std::snprintf (number, sizeof number, "%.9g", value);
        std::cout << Vst::StringConvert::convert (info.title) << " = " << number << " ("
                  << Vst::StringConvert::convert (text) << ")\n";
    }
}

// Compares two renders sample by sample, in units in the last place of the 32-bit floats. Prints
// "identical", or how many samples differ and by how many units at most; returns that most.
int64_t compareRenders (const std::string& pathA, const std::string& pathB)
{
    const auto a = readFile (pathA), b = readFile (pathB);
    if (a.size() != b.size() || a.size() % sizeof (float) != 0)
        throw std::runtime_error (pathA + " and " + pathB + " are not renders of the same length");
    // Floats as integers ordered like the values, so that neighbours differ by one.
    const auto ordered = [] (const char* bytes)
    {
        int32_t bits = 0;
        std::memcpy (&bits, bytes, sizeof bits);
        return bits < 0 ? int64_t { std::numeric_limits<int32_t>::min() } - bits : int64_t { bits };
    };
    size_t differing = 0;
    int64_t most = 0;
    for (size_t i = 0; i < a.size(); i += sizeof (float))
    {
        const auto units = std::abs (ordered (a.data() + i) - ordered (b.data() + i));
        differing += units != 0 ? 1 : 0;
        most = std::max (most, units);
    }
    if (differing == 0)
        std::cout << "identical\n";
    else
        std::cout << differing << " of " << a.size() / sizeof (float) << " samples differ, by at most " << most << " units in the last place\n";
    return most;
}

int usage()
{
    std::cerr << "usage: vst3-render render BUNDLE CASES_FILE OUT_DIR\n"
                 "       vst3-render params BUNDLE STATE_FILE...\n"
                 "       vst3-render compare A.f32 B.f32 MAX_UNITS\n"
                 "       vst3-render editor BUNDLE WAIT_MS X,Y BEFORE.png AFTER.png [STATE_FILE]   (Windows)\n"
                 "render: for each case of CASES_FILE (lines \"NAME: [@BLOCK:]PARAMETER=VALUE; ...\"), a fresh\n"
                 "instance processes the same stereo noise at 48 kHz in blocks of 512 frames; writes\n"
                 "OUT_DIR/NAME.f32 (interleaved 32-bit floats) and OUT_DIR/NAME.state (the component state).\n"
                 "params: loads each state into a fresh instance and prints every parameter.\n"
                 "compare: fails when two renders differ by more than MAX_UNITS in the last place anywhere.\n"
                 "editor: opens the editor (after loading the state), saves its picture, clicks at X,Y, and saves it again; prints\n"
                 "the editor's size and the program before and after the click.\n";
    return 2;
}
} // namespace
} // namespace velqor::render

int main (int argc, char** argv)
{
    using namespace velqor::render;
    const std::vector<std::string> args (argv + 1, argv + argc);
    try
    {
        if (args.size() == 4 && args[0] == "render")
        {
            const auto input = makeInput();
            for (const auto& c : readCases (args[2]))
                renderCase (args[1], c, input, args[3]);
            return 0;
        }
        if (args.size() >= 3 && args[0] == "params")
        {
            for (size_t i = 2; i < args.size(); ++i)
                printParameters (args[1], args[i]);
            return 0;
        }
        if (args.size() == 4 && args[0] == "compare")
            return compareRenders (args[1], args[2]) <= std::stoll (args[3]) ? 0 : 1;
#ifdef _WIN32
        if ((args.size() == 6 || args.size() == 7) && args[0] == "editor")
        {
            HostedModule plugin (args[1]);
            if (args.size() == 7)
                plugin.loadState (readFile (args[6]));
            const auto comma = args[3].find (',');
            const auto run = runEditor (plugin, std::stoi (args[2]), std::stoi (args[3].substr (0, comma)),
                                        std::stoi (args[3].substr (comma + 1)), args[4], args[5]);
            std::cout << "size: " << run.width << "x" << run.height << "\nprogram before: " << run.programBefore
                      << "\nprogram after: " << run.programAfter << "\n";
            return 0;
        }
#endif
        return usage();
    }
    catch (const std::exception& e)
    {
        std::cerr << "vst3-render: " << e.what() << "\n";
        return 1;
    }
}
