/*
 * Loads a VST3 bundle and creates its first audio effect class through the SDK's PlugProvider. It
 * keeps the component, the controller and the component's IAudioProcessor interface, throwing if
 * any is missing. Parameters are looked up through the controller, and state moves as raw bytes
 * through MemoryStream objects.
 */
#include "HostedModule.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/pluginterfacesupport.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <stdexcept>

namespace velqor::render
{
using namespace Steinberg;

HostedModule::HostedModule (const std::string& bundlePath)
{
    // The host context is registered before loading because PlugProvider hands the registered
    // context to the component and controller when it initialises them.
    Vst::PluginContextFactory::instance().setPluginContext (&host);

    std::string error;
    module = VST3::Hosting::Module::create (bundlePath, error);
    if (! module)
        throw std::runtime_error ("cannot load " + bundlePath + ": " + error);

    const auto factory = module->getFactory();
    for (const auto& info : factory.classInfos())
    {
        if (info.category() != kVstAudioEffectClass)
            continue;
        provider = owned (new Vst::PlugProvider (factory, info, true));
        if (! provider->initialize())
            throw std::runtime_error ("the effect class of " + bundlePath + " does not initialise");
        break;
    }
    if (! provider)
        throw std::runtime_error (bundlePath + " has no audio effect class");

    componentPtr = provider->getComponentPtr();
    controllerPtr = provider->getControllerPtr();
    // Queried from the component, it stays null when the component lacks IAudioProcessor, and the
    // check below turns that into an error.
    processorPtr = FUnknownPtr<Vst::IAudioProcessor> (componentPtr);
    if (! componentPtr || ! controllerPtr || ! processorPtr)
        throw std::runtime_error (bundlePath + ": component, controller or processor missing");
}

HostedModule::~HostedModule()
{
    // Interfaces are dropped before the provider that created them, and the context is
    // unregistered last.
    processorPtr = nullptr;
    controllerPtr = nullptr;
    componentPtr = nullptr;
    provider = nullptr;
    Vst::PluginContextFactory::instance().setPluginContext (nullptr);
}

std::vector<Vst::ParameterInfo> HostedModule::parameters() const
{
    std::vector<Vst::ParameterInfo> result (static_cast<size_t> (controllerPtr->getParameterCount()));
    for (size_t i = 0; i < result.size(); ++i)
        controllerPtr->getParameterInfo (static_cast<int32> (i), result[i]);
    return result;
}

Vst::ParameterInfo HostedModule::parameter (const std::string& title) const
{
    for (const auto& info : parameters())
    {
        // The first match wins; "Program" matches by the program-change flag, and any other title
        // must equal the parameter's title converted from UTF-16.
        if (title == "Program" ? (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0
                               : Vst::StringConvert::convert (info.title) == title)
            return info;
    }
    throw std::runtime_error ("no parameter titled \"" + title + "\"");
}

std::vector<char> HostedModule::saveState() const
{
    MemoryStream stream;
    if (componentPtr->getState (&stream) != kResultOk)
        throw std::runtime_error ("the component does not give its state");
    return { stream.getData(), stream.getData() + stream.getSize() };
}

void HostedModule::loadState (const std::vector<char>& state) const
{
    // MemoryStream takes writable memory, so the bytes are copied; a second stream over the same
    // copy lets the controller read from the start after the component has read it.
    auto copy = state;
    MemoryStream forComponent (copy.data(), static_cast<TSize> (copy.size()));
    if (componentPtr->setState (&forComponent) != kResultOk)
        throw std::runtime_error ("the component refuses the state");
    MemoryStream forController (copy.data(), static_cast<TSize> (copy.size()));
    controllerPtr->setComponentState (&forController);
}
} // namespace velqor::render
