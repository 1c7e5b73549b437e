#pragma once

#include "ComObject.h"
#include "AudioStream.h"
#include "Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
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

// The host's side of the controller's calls: counts the edit gestures per parameter, and hands
// edits and restart requests to the instance.
class ComponentHandler final : public ComObject<Steinberg::Vst::IComponentHandler>
{
public:
    explicit ComponentHandler (class Instance& owner) : instance (&owner) {}
    // The plug-in may keep the handler after its instance has gone.
    void detach();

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

    class Instance* instance;
    mutable std::mutex lock;
    std::map<Steinberg::Vst::ParamID, Counts> counts;
};

// One plug-in instance as Ardour makes it: the processor component and its edit controller, both
// initialised, the controller given its component handler before the two are connected directly,
// the component's state given to the controller, and processing set up and active. A restart
// request that asks for it (a new latency, new buses, a reload) deactivates and re-activates the
// component, as Ardour does. Audio is streamed only once asked for.
class Instance
{
public:
    static std::unique_ptr<Instance> create (const Module& module, HostApplication& host, std::string& error);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Null once dropController() has run.
    Steinberg::Vst::IEditController* getController() const { return controller.get(); }
    const ComponentHandler& getGestures() const { return *handler; }

    // An edit for the processor, which it hears in the next block of the stream.
    void edited (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    // Streams a sine of this frequency through the processor until the instance goes.
    void play (double frequency);
    // What the stream put out so far; none before play.
    std::optional<StreamMeasure> measureStream() const;
    // The restart requests so far, and how many of them re-activated the component.
    int restartRequests() const { return requests; }
    int reactivations() const { return restarts; }
    // The tail the processor reports now, in samples.
    Steinberg::uint32 tailSamples() const;

    std::optional<Steinberg::Vst::ParamID> findParameter (const std::string& title) const;
    std::string parameterTitle (Steinberg::Vst::ParamID id) const;

    bool saveState (std::vector<char>& data) const;
    bool loadState (const std::vector<char>& data);

    // Disconnects, terminates and releases the controller while views made by it may still be open.
    void dropController();

private:
    friend class ComponentHandler;
    Instance() = default;

    void restart (Steinberg::int32 flags);
    void activate (bool on);

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<ComponentHandler> handler;
    std::unique_ptr<AudioStream> audio;
    bool active = false, restarting = false;
    int requests = 0, restarts = 0;
};
