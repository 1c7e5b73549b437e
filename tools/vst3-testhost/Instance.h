#pragma once

#include "ComObject.h"
#include "Module.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The host application object every plug-in object is initialised with.
class HostApplication final : public ComObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override;
};

// Counts the edit gestures the controller reports, per parameter.
class GestureRecorder final : public ComObject<Steinberg::Vst::IComponentHandler>
{
public:
    struct Counts
    {
        int begun = 0, performed = 0, ended = 0;
    };

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override;

    std::map<Steinberg::Vst::ParamID, Counts> snapshot() const;

private:
    Steinberg::tresult count (Steinberg::Vst::ParamID id, int Counts::*call);

    mutable std::mutex lock;
    std::map<Steinberg::Vst::ParamID, Counts> counts;
};

// One plug-in instance as a host makes it: the processor component and its edit controller, both
// initialised, connected to each other directly, the controller given the component's state and
// a component handler, and processing set up and active (no audio is streamed).
class Instance
{
public:
    static std::unique_ptr<Instance> create (const Module& module, HostApplication& host, std::string& error);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Null once dropController() has run.
    Steinberg::Vst::IEditController* getController() const { return controller.get(); }
    const GestureRecorder& getGestures() const { return *gestures; }

    std::optional<Steinberg::Vst::ParamID> findParameter (const std::string& title) const;
    std::string parameterTitle (Steinberg::Vst::ParamID id) const;

    bool saveState (std::vector<char>& data) const;
    bool loadState (const std::vector<char>& data);

    // Disconnects, terminates and releases the controller while views made by it may still be open.
    void dropController();

private:
    Instance() = default;

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<GestureRecorder> gestures;
    bool active = false;
};
