#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>

#include <atomic>

// Reference counting and interface look-up for the objects the host hands to the plug-in. They are
// created with one reference, which the host's IPtr takes over (Steinberg::owned).
template <typename Primary, typename... Others>
class ComObject : public Primary, public Others...
{
public:
    ComObject() = default;
    ComObject (const ComObject&) = delete;
    ComObject& operator= (const ComObject&) = delete;

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        *object = nullptr;
        if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid))
            *object = static_cast<Steinberg::FUnknown*> (static_cast<Primary*> (this));
        else
            (void) (offer<Primary> (interfaceId, object) || ... || offer<Others> (interfaceId, object));

        if (*object == nullptr)
            return Steinberg::kNoInterface;
        addRef();
        return Steinberg::kResultOk;
    }

protected:
    virtual ~ComObject() = default;

private:
    template <typename Interface>
    bool offer (const Steinberg::TUID interfaceId, void** object)
    {
        if (! Steinberg::FUnknownPrivate::iidEqual (interfaceId, Interface::iid))
            return false;
        *object = static_cast<Interface*> (this);
        return true;
    }

    std::atomic<Steinberg::uint32> references { 1 };
};

// The plug-in object's interface I, or null if it has none.
template <typename I>
Steinberg::IPtr<I> queryAs (Steinberg::FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface (I::iid, &found) != Steinberg::kResultOk)
        return {};
    return Steinberg::owned (static_cast<I*> (found));
}
