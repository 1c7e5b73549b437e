#include "editor/EQEditor.h"
#include "processor/EQProcessor.h"

namespace velqor
{
// The plug-in's wiring: the processor knows nothing of the editor, so its editor is created here.
juce::AudioProcessorEditor* EQProcessor::createEditor()
{
    return new EQEditor (*this);
}
} // namespace velqor

// The VST3 client calls this once per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new velqor::EQProcessor();
}
