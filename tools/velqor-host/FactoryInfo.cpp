/*
 * Lists the VST3 classes that a bundle's module registers. It opens the first ".so" found under
 * the bundle's Contents folder and calls its exported GetPluginFactory. It keeps only the
 * audio-effect and edit-controller classes, and adds sub-categories and SDK version when the
 * factory offers the newer interface. Both factory references are released before returning.
 */
#include "FactoryInfo.h"

// The interface headers of the VST3 SDK that the framework carries are not written for our warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
juce::String hex (const Steinberg::TUID id)
{
    // The ID's 16 bytes become 32 upper-case hex digits with no separators, since a group size of
    // 0 turns spacing off.
    return juce::String::toHexString (id, sizeof (Steinberg::TUID), 0).toUpperCase();
}

juce::String roleOf (const char* category)
{
    // Classes of any other category get an empty role, which the loop below uses to skip them.
    if (juce::String (category) == kVstAudioEffectClass)
        return "component";
    if (juce::String (category) == kVstComponentControllerClass)
        return "controller";
    return {};
}
} // namespace

juce::StringArray describeFactoryClasses (const juce::File& bundle)
{
    juce::StringArray lines;
    const auto modules = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    juce::DynamicLibrary library;
    if (modules.isEmpty() || ! library.open (modules.getFirst().getFullPathName()))
        return lines;

    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
        return lines;

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // On success queryInterface adds a reference, which is released at the end. When the factory
    // lacks the newer interface, factory2 stays null and only class IDs are listed.
    factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        if (factory->getClassInfo (i, &info) != Steinberg::kResultOk || roleOf (info.category).isEmpty())
            continue;
        const auto role = roleOf (info.category);
        lines.add (role + " class id: " + hex (info.cid));

        Steinberg::PClassInfo2 info2;
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
        {
            lines.add (role + " sub-categories: " + juce::String (info2.subCategories));
            lines.add (role + " sdk version: " + juce::String (info2.sdkVersion));
        }
    }

    // Both references are released before `library` is destroyed at return, while the module is
    // still open.
    if (factory2 != nullptr)
        factory2->release();
    factory->release();
    return lines;
}
