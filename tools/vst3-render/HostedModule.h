#pragma once

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/hosting/plugprovider.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace velqor::render
{
// One instance of a bundle's audio effect class, component and controller connected, as a DAW
// creates it: written against the VST3 interfaces alone, so that the same source builds for Linux
// and Windows and both modules are driven by identical calls.
class HostedModule
{
public:
    // Throws std::runtime_error when the bundle or its effect class cannot be loaded.
    explicit HostedModule (const std::string& bundlePath);
    ~HostedModule();

    Steinberg::Vst::IComponent& component() const { return *componentPtr; }
    Steinberg::Vst::IEditController& controller() const { return *controllerPtr; }
    Steinberg::Vst::IAudioProcessor& processor() const { return *processorPtr; }

    // The parameter titled so (as the host lists it), or the program list parameter for "Program".
    // Throws std::runtime_error when there is none.
    Steinberg::Vst::ParameterInfo parameter (const std::string& title) const;
    std::vector<Steinberg::Vst::ParameterInfo> parameters() const;

    // The component's state, and loading one into the component and then the controller.
    std::vector<char> saveState() const;
    void loadState (const std::vector<char>& state) const;

private:
    Steinberg::Vst::HostApplication host;
    VST3::Hosting::Module::Ptr module;
    Steinberg::IPtr<Steinberg::Vst::PlugProvider> provider;
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
};
} // namespace velqor::render
