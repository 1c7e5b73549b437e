#pragma once

#include "RunHost.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace velqor
{
// The real bundle's editor as the X server shows it: velqor-host snapshot (or interact, when there
// are actions) writes the window's picture, which is loaded here for checks by colour.
struct WindowPicture
{
    HostRun run;
    juce::Image image;
};

// Extra arguments go to the host as they are (--size 860x540, --set "Band 1 In use=on", ...).
inline WindowPicture takeWindowPicture (const juce::String& actions = {}, const juce::StringArray& extraArgs = {})
{
    const auto png = testWorkDirectory().getChildFile ("window-" + juce::String (juce::Random::getSystemRandom().nextInt64()) + ".png");
    juce::StringArray args { "--out", png.getFullPathName() };
    if (actions.isNotEmpty())
        args.addArray ({ "--actions", actions });
    args.addArray (extraArgs);

    WindowPicture picture;
    picture.run = runHostInWindow (actions.isEmpty() ? "snapshot" : "interact", args);
    picture.image = juce::ImageFileFormat::loadFrom (png);
    png.deleteFile();
    return picture;
}

// Equal within the rounding of the server's pixel format.
inline bool colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= tolerance; };
    return close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue());
}

// How many pixels of the area are not the fill: something was drawn there.
inline int countPixelsOtherThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourNear (image.getPixelAt (x, y), fill) ? 0 : 1;
    return count;
}
} // namespace velqor
