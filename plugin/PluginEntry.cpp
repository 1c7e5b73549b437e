#include "processor/EQProcessor.h"

// The VST3 client calls this once per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EQProcessor();
}
