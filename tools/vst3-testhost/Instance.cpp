/*
 * Loads one audio effect from a plug-in module and keeps it running as a DAW would. create builds
 * the component and its edit controller from the factory and gives the controller a
 * ComponentHandler. It connects their connection points both ways and passes the component's state
 * to the controller through MemoryStream. It then sets up 32-bit real-time processing at 48 kHz in
 * 512-sample blocks, activates every audio bus and activates the component; the destructor undoes
 * these steps in reverse. The handler counts each parameter's begin, perform and end calls and
 * forwards edits and restart requests to the Instance. The Instance passes edits on to the
 * AudioStream started by play and restarts the processor between two of its blocks.
 */
#include "Instance.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int32 kBlockSize = 512;

// A growable stream in memory, for the component's and controller's state.
class MemoryStream final : public ComObject<IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> content) : data (std::move (content)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads what is left, at most numBytes: with 10 bytes held, position 8 and 5 bytes asked,
        // it reads 2. A position past the end, which seek allows, reads 0 bytes and still returns
        // kResultOk, so callers go by the count.
        const auto available = static_cast<int64> (data.size()) - position;
        const auto count = static_cast<int32> (std::clamp<int64> (available, 0, std::max (numBytes, 0)));
        std::memcpy (buffer, data.data() + position, static_cast<size_t> (count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Writing past the end grows the buffer; a gap left by seeking beyond the end is filled
        // with zero bytes.
        const auto end = static_cast<size_t> (position + numBytes);
        data.resize (std::max (data.size(), end));
        std::memcpy (data.data() + position, buffer, static_cast<size_t> (numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set and current counts from the end; a target before the start is
        // refused and the position stays unchanged.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64> (data.size());
        if (base + pos < 0)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    const std::vector<char>& content() const { return data; }
    // Lets the same stream be read again from the start without copying its content.
    void rewind() { position = 0; }

private:
    std::vector<char> data;
    int64 position = 0;
};

// Keeps ASCII code units and turns every other unit into '?', stopping at the first 0 or after 128
// units. A title with non-ASCII characters therefore never equals a string spelled with those
// characters.
std::string toUtf8 (const Vst::String128 text)
{
    std::string result;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += text[i] < 0x80 ? static_cast<char> (text[i]) : '?';
    return result;
}

// An object of the factory's class, initialised with the host; null if either step fails.
template <typename Interface>
IPtr<Interface> createInitialised (IPluginFactory& factory, TUID classId, HostApplication& host)
{
    void* object = nullptr;
    if (factory.createInstance (classId, Interface::iid, &object) != kResultOk || object == nullptr)
        return {};
    // owned takes over the reference that createInstance handed out, so returning an empty IPtr
    // when initialize fails releases the object.
    auto created = owned (static_cast<Interface*> (object));
    if (created->initialize (&host) != kResultOk)
        return {};
    return created;
}

void connect (Vst::IComponent& component, Vst::IEditController& controller, bool on)
{
    const auto componentPoint = queryAs<Vst::IConnectionPoint> (&component);
    const auto controllerPoint = queryAs<Vst::IConnectionPoint> (&controller);
    // If either side has no IConnectionPoint, the pair stays unconnected and no error is raised.
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return;
    if (on)
    {
        // Each side is told of the other, and they are disconnected in the same pairs.
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }
    else
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
}
} // namespace

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const char text[] = "vst3-testhost";
    // The ASCII text, terminator included, is copied unit by unit into the zeroed 128-unit buffer.
    std::fill (name, name + 128, 0);
    std::copy (std::begin (text), std::end (text), name);
    return kResultOk;
}

// The host makes no objects for the plug-in; the out pointer is cleared so the plug-in finds null
// rather than whatever it held.
tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    *object = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id) { return count (id, &Counts::begun); }
tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id) { return count (id, &Counts::ended); }

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    // After detach, edits are still counted but no longer reach the Instance.
    if (instance != nullptr)
        instance->edited (id, value);
    return count (id, &Counts::performed);
}

tresult ComponentHandler::count (Vst::ParamID id, int Counts::*call)
{
    // The lock keeps snapshot's copy consistent with counts raised from other threads; the member
    // pointer picks which of the three counters grows.
    const std::lock_guard<std::mutex> guard (lock);
    ++(counts[id].*call);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    if (instance != nullptr)
        instance->restart (flags);
    // Always reports success, whether or not the flags lead to a restart.
    return kResultOk;
}

void ComponentHandler::detach() { instance = nullptr; }

std::map<Vst::ParamID, ComponentHandler::Counts> ComponentHandler::snapshot() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return counts;
}

std::unique_ptr<Instance> Instance::create (const Module& module, HostApplication& host, std::string& error)
{
    std::unique_ptr<Instance> instance (new Instance());
    auto& factory = module.getFactory();

    TUID componentId;
    // Each failure stores its reason in error and returns null. The partly built Instance is
    // destroyed on the way out, and its destructor copes with a missing controller or processor.
    if (! module.findClass (kVstAudioEffectClass, componentId)
        || (instance->component = createInitialised<Vst::IComponent> (factory, componentId, host)) == nullptr)
    {
        error = "the module makes no audio effect component that initialises";
        return nullptr;
    }

    TUID controllerId;
    if (instance->component->getControllerClassId (controllerId) != kResultOk
        || (instance->controller = createInitialised<Vst::IEditController> (factory, controllerId, host)) == nullptr)
    {
        error = "the component names no edit controller that the factory makes and that initialises";
        return nullptr;
    }

    // Ardour's order: the handler first, then the connection.
    instance->handler = owned (new ComponentHandler (*instance));
    instance->controller->setComponentHandler (instance->handler);
    connect (*instance->component, *instance->controller, true);

    std::vector<char> state;
    // A state round trip: what the component saves is loaded back into it and handed to the
    // controller, so the controller starts from the component's current values.
    if (! instance->saveState (state) || ! instance->loadState (state))
    {
        error = "the component's state did not reach the controller";
        return nullptr;
    }

    if ((instance->processor = queryAs<Vst::IAudioProcessor> (instance->component)) == nullptr)
    {
        error = "the component processes no audio";
        return nullptr;
    }
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, kBlockSize, kSampleRate };
    // The result of setupProcessing is not checked; activation below decides whether processing
    // starts.
    instance->processor->setupProcessing (setup);
    // Every audio bus in both directions is activated, whatever the plug-in's defaults are.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
        for (int32 bus = 0; bus < instance->component->getBusCount (Vst::kAudio, direction); ++bus)
            instance->component->activateBus (Vst::kAudio, direction, bus, true);
    instance->activate (true);
    return instance;
}

Instance::~Instance()
{
    // The handler is detached first so late callbacks stop reaching this object, and the audio
    // thread is joined before deactivation so process is not called once the processor is
    // deactivated.
    if (handler != nullptr)
        handler->detach();
    audio.reset();
    if (component == nullptr)
        return;
    // The rest reverses create: deactivate, disconnect and terminate the controller, then
    // terminate the component.
    activate (false);
    dropController();
    component->terminate();
}

void Instance::activate (bool on)
{
    if (on)
    {
        // active records whether setActive(true) succeeded. Processing is switched on and later
        // off only for an active component, so activate(false) on an inactive one does nothing.
        active = component->setActive (true) == kResultOk;
        if (active)
            processor->setProcessing (true);
    }
    else if (active)
    {
        processor->setProcessing (false);
        component->setActive (false);
        active = false;
    }
}

// Edits made before play, when there is no stream, are dropped.
void Instance::edited (Vst::ParamID id, Vst::ParamValue value)
{
    if (audio != nullptr)
        audio->queueEdit (id, value);
}

void Instance::restart (int32 flags)
{
    // requests counts every call; restarts counts only calls that carry one of the three flags and
    // arrive while no restart is running.
    ++requests;
    // What Ardour does on these: deactivate and activate again, between two blocks.
    if ((flags & (Vst::kLatencyChanged | Vst::kIoChanged | Vst::kReloadComponent)) == 0 || restarting)
        return;
    ++restarts;
    // restarting makes a restart request that arrives while this one deactivates and reactivates
    // return after counting, instead of starting a second restart.
    restarting = true;
    std::unique_lock<std::mutex> held;
    if (audio != nullptr)
        held = audio->holdBetweenBlocks();
    activate (false);
    activate (true);
    restarting = false;
}

void Instance::play (double frequency)
{
    // Assigning destroys any previous stream, which stops its thread.
    audio = std::make_unique<AudioStream> (*processor, kSampleRate, kBlockSize, frequency);
}

std::optional<StreamMeasure> Instance::measureStream() const
{
    if (audio == nullptr)
        return std::nullopt;
    return audio->measure();
}

uint32 Instance::tailSamples() const { return processor->getTailSamples(); }

void Instance::dropController()
{
    if (controller == nullptr)
        return;
    // Disconnected before terminate, so neither side keeps a connection to a terminated
    // controller.
    connect (*component, *controller, false);
    controller->terminate();
    controller = nullptr;
}

std::optional<Vst::ParamID> Instance::findParameter (const std::string& title) const
{
    // Returns the first parameter, in index order, whose converted title matches; without a
    // controller there is none.
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk && toUtf8 (info.title) == title)
            return info.id;
    }
    return std::nullopt;
}

std::string Instance::parameterTitle (Vst::ParamID id) const
{
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) == kResultOk && info.id == id)
            return toUtf8 (info.title);
    }
    // Without a controller or a match, the ID itself becomes the title: 42 gives "42".
    return std::to_string (id);
}

bool Instance::saveState (std::vector<char>& data) const
{
    const auto stream = owned (new MemoryStream());
    if (component->getState (stream) != kResultOk)
        return false;
    // The whole buffer is copied out; the stream's position plays no part.
    data = stream->content();
    return true;
}

bool Instance::loadState (const std::vector<char>& data)
{
    const auto stream = owned (new MemoryStream (data));
    if (component->setState (stream) != kResultOk)
        return false;
    // Controllers may answer kNotImplemented and still take it, as hosts know.
    stream->rewind();
    // The controller's answer is ignored, so loadState succeeds whenever the component accepts the
    // state.
    if (controller != nullptr)
        controller->setComponentState (stream);
    return true;
}
