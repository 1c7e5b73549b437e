#include "editor/EQEditor.h"
#include "processor/EQProcessor.h"

// The SDK's own headers do not build clean under our warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace velqor
{
// The plug-in's wiring: the processor knows nothing of the editor, so its editor is created here.
juce::AudioProcessorEditor* EQProcessor::createEditor()
{
    return new EQEditor (*this);
}

namespace
{
// The processor as the VST3 client hosts it. The client tells a host of a latency change only
// when the latency moves, and has no flag for the tail; hosts read the latency and the tail again
// on kLatencyChanged, so a new tail is told that way, through the host's component handler.
class VelqorPlugin final : public EQProcessor,
                           public juce::VST3ClientExtensions
{
public:
    ~VelqorPlugin() override { setIComponentHandler (nullptr); }

    void setIComponentHandler (Steinberg::FUnknown* unknown) override
    {
        Steinberg::Vst::IComponentHandler* newHandler = nullptr;
        if (unknown != nullptr)
            unknown->queryInterface (Steinberg::Vst::IComponentHandler_iid, reinterpret_cast<void**> (&newHandler));
        if (handler != nullptr)
            handler->release();
        handler = newHandler;
    }

private:
    void tailLengthChanged() override
    {
        if (handler != nullptr)
            handler->restartComponent (Steinberg::Vst::kLatencyChanged);
    }

    Steinberg::Vst::IComponentHandler* handler = nullptr;
};
} // namespace
} // namespace velqor

// The VST3 client calls this once per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velqor::VelqorPlugin();
}
