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
    void rewind() { position = 0; }

private:
    std::vector<char> data;
    int64 position = 0;
};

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
    auto created = owned (static_cast<Interface*> (object));
    if (created->initialize (&host) != kResultOk)
        return {};
    return created;
}

void connect (Vst::IComponent& component, Vst::IEditController& controller, bool on)
{
    const auto componentPoint = queryAs<Vst::IConnectionPoint> (&component);
    const auto controllerPoint = queryAs<Vst::IConnectionPoint> (&controller);
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return;
    if (on)
    {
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
    std::fill (name, name + 128, 0);
    std::copy (std::begin (text), std::end (text), name);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    *object = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API GestureRecorder::beginEdit (Vst::ParamID id) { return count (id, &Counts::begun); }
tresult PLUGIN_API GestureRecorder::performEdit (Vst::ParamID id, Vst::ParamValue) { return count (id, &Counts::performed); }
tresult PLUGIN_API GestureRecorder::endEdit (Vst::ParamID id) { return count (id, &Counts::ended); }

tresult GestureRecorder::count (Vst::ParamID id, int Counts::*call)
{
    const std::lock_guard<std::mutex> guard (lock);
    ++(counts[id].*call);
    return kResultOk;
}

tresult PLUGIN_API GestureRecorder::restartComponent (int32) { return kResultOk; }

std::map<Vst::ParamID, GestureRecorder::Counts> GestureRecorder::snapshot() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return counts;
}

std::unique_ptr<Instance> Instance::create (const Module& module, HostApplication& host, std::string& error)
{
    std::unique_ptr<Instance> instance (new Instance());
    auto& factory = module.getFactory();

    TUID componentId;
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

    instance->gestures = owned (new GestureRecorder());
    connect (*instance->component, *instance->controller, true);
    instance->controller->setComponentHandler (instance->gestures);

    std::vector<char> state;
    if (! instance->saveState (state) || ! instance->loadState (state))
    {
        error = "the component's state did not reach the controller";
        return nullptr;
    }

    if (const auto processor = queryAs<Vst::IAudioProcessor> (instance->component))
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, kBlockSize, kSampleRate };
        processor->setupProcessing (setup);
    }
    instance->active = instance->component->setActive (true) == kResultOk;
    return instance;
}

Instance::~Instance()
{
    if (component == nullptr)
        return;
    if (active)
        component->setActive (false);
    dropController();
    component->terminate();
}

void Instance::dropController()
{
    if (controller == nullptr)
        return;
    connect (*component, *controller, false);
    controller->terminate();
    controller = nullptr;
}

std::optional<Vst::ParamID> Instance::findParameter (const std::string& title) const
{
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
    return std::to_string (id);
}

bool Instance::saveState (std::vector<char>& data) const
{
    const auto stream = owned (new MemoryStream());
    if (component->getState (stream) != kResultOk)
        return false;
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
    if (controller != nullptr)
        controller->setComponentState (stream);
    return true;
}
