/*
 * Loads a VST3 bundle's Linux shared object and brings it up in three steps: open the library,
 * call its ModuleEntry with the library handle, then take its plug-in factory. Module owns the
 * handle, records whether ModuleEntry succeeded, and holds the factory. The destructor undoes
 * these steps in reverse. findClass searches that factory by category.
 */
#include "Module.h"

#include <cstring>

#include <dlfcn.h>

using namespace Steinberg;

namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory* (PLUGIN_API*) ();

// "/path/Name.vst3" -> "/path/Name.vst3/Contents/x86_64-linux/Name.so"
std::string moduleFile (std::string bundle)
{
    // Trailing slashes are stripped, keeping at least one character. For example, "/a/Gain.vst3/"
    // becomes "/a/Gain.vst3", the name becomes "Gain", and the result is
    // "/a/Gain.vst3/Contents/x86_64-linux/Gain.so".
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
    // name.
    auto name = bundle.substr (bundle.find_last_of ('/') + 1);
    if (const auto dot = name.rfind ('.'); dot != std::string::npos)
        name.erase (dot);
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

template <typename Function>
Function symbol (void* library, const char* name)
{
    return reinterpret_cast<Function> (::dlsym (library, name));
}
} // namespace

Module::Module (void* lib) : library (lib) {}

std::unique_ptr<Module> Module::load (const std::string& bundlePath, std::string& error)
{
    const auto file = moduleFile (bundlePath);
    // RTLD_NOW resolves every symbol here, so missing dependencies fail at load time rather than
    // at a later call.
    void* library = ::dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = "cannot load " + file + ": " + ::dlerror();
        return nullptr;
    }

    // The Module exists before the symbol checks, so each early return closes the library through
    // the destructor.
    std::unique_ptr<Module> module (new Module (library));
    const auto entry = symbol<ModuleEntryFunction> (library, "ModuleEntry");
    const auto getFactory = symbol<GetFactoryFunction> (library, "GetPluginFactory");
    if (entry == nullptr || getFactory == nullptr)
    {
        error = file + " does not export ModuleEntry and GetPluginFactory";
        return nullptr;
    }
    if (! entry (library))
    {
        error = "ModuleEntry of " + file + " failed";
        return nullptr;
    }
    // Set only after a successful ModuleEntry, so ModuleExit is never called for a module that was
    // not entered.
    module->entered = true;

    // owned() adopts the reference that GetPluginFactory returns, without adding one.
    module->factory = owned (getFactory());
    if (module->factory == nullptr)
    {
        error = "GetPluginFactory of " + file + " returned no factory";
        return nullptr;
    }
    return module;
}

Module::~Module()
{
    // The factory's code lives in the library, so it is released before ModuleExit and dlclose.
    factory = nullptr;
    if (entered)
        if (const auto exit = symbol<ModuleExitFunction> (library, "ModuleExit"))
            exit();
    ::dlclose (library);
}

bool Module::findClass (const char* category, TUID classId) const
{
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info;
        // Category is a fixed-size array that may lack a terminator, so the comparison is bounded
        // by its size. The first matching class wins.
        if (factory->getClassInfo (i, &info) == kResultOk && std::strncmp (info.category, category, PClassInfo::kCategorySize) == 0)
        {
            std::memcpy (classId, info.cid, sizeof (TUID));
            return true;
        }
    }
    return false;
}
