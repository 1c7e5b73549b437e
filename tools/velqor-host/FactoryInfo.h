#pragma once

#include <juce_core/juce_core.h>

// The classes that a loaded VST3 module's factory registers, as "key: value" lines: the class IDs
// of the processor component and of the edit controller (hosts store them in projects), and each
// class's sub-categories and SDK version. Call it while an instance of the bundle is loaded.
juce::StringArray describeFactoryClasses (const juce::File& bundle);
