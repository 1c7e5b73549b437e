/*
 * Hooks every processor parameter and tallies what a host would receive: value changes, gesture
 * begins and ends, and how deep each parameter's open gestures are. The depth map tells whether a
 * change arrived inside a gesture and exposes nested begins and unmatched ends. expectClean checks
 * these tallies together, and beginsOf maps a band's parameter to its recorded count.
 */
#pragma once

#include "processor/EQProcessor.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace velqor
{
// Records every gesture and value change the host would see, per parameter index.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    // Registration happens on construction and removal in the destructor, so the processor must
    // outlive the log.
    explicit HostLog (EQProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        ++changes;
        // An index never seen before is inserted at depth 0 here, so a change to it counts as
        // outside any gesture.
        if (open[index] == 0)
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& depth = open[index];
        if (starting)
        {
            ++begins[index];
            // A begin while the depth is already above zero counts as nested.
            if (depth++ > 0)
                ++nestedBegins;
        }
        else
        {
            ++ends[index];
            // The depth stays negative after an unmatched end, which lowers the openGestures sum
            // too.
            if (--depth < 0)
                ++unmatchedEnds;
        }
    }

    int openGestures() const
    {
        int total = 0;
        for (const auto& [index, depth] : open)
            total += depth;
        return total;
    }

    // Every gesture closed, none nested, no end without a begin, no value written outside a gesture.
    void expectClean() const
    {
        EXPECT_EQ (openGestures(), 0);
        EXPECT_EQ (nestedBegins, 0);
        EXPECT_EQ (unmatchedEnds, 0);
        EXPECT_EQ (changesOutsideGesture, 0);
    }

    int beginsOf (int band, BandParam suffix) const { return count (begins, band, suffix); }

    // Finds the parameter whose ID matches the band and suffix, then looks up its index; the
    // result is 0 when no parameter matches or nothing was recorded for it.
    int count (const std::map<int, int>& table, int band, BandParam suffix) const
    {
        const auto id = bandParameterId (band, suffix);
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
                if (const auto it = table.find (parameter->getParameterIndex()); it != table.end())
                    return it->second;
        return 0;
    }

    EQProcessor& processor;
    std::map<int, int> open, begins, ends;
    int changes = 0, changesOutsideGesture = 0, nestedBegins = 0, unmatchedEnds = 0;
};
} // namespace velqor
