#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <memory>
#include <string>

// A VST3 bundle's module loaded the way a Linux host loads it: the shared object in
// Contents/x86_64-linux, its ModuleEntry called with the library's handle, then its factory.
class Module
{
public:
    static std::unique_ptr<Module> load (const std::string& bundlePath, std::string& error);
    ~Module();

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    Steinberg::IPluginFactory& getFactory() const { return *factory; }

    // The class ID of the first class in this category (such as "Audio Module Class"); false if none.
    bool findClass (const char* category, Steinberg::TUID classId) const;

private:
    explicit Module (void* library);

    void* library = nullptr;
    bool entered = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
};
