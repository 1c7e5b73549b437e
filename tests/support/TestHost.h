#pragma once

#include "WindowPicture.h"

namespace velqor
{
// vst3-testhost, our own host that is not built on the framework, plays a script of steps into the
// built bundle's editors on an X server of its own (see vst3-testhost without arguments).
inline HostRun runTestHost (const juce::String& script)
{
    return runProcess (onOwnXServer ({ VELQOR_TESTHOST_PATH, VELQOR_BUNDLE_PATH, script }));
}

// Files for the pictures a script saves, removed with the object.
class PictureFiles
{
public:
    ~PictureFiles()
    {
        for (const auto& file : files)
            file.deleteFile();
    }

    // A new file's path, for a "snap NAME PATH" step.
    juce::String path (const juce::String& name)
    {
        files.add (testWorkDirectory().getChildFile (name + "-" + juce::String (juce::Random::getSystemRandom().nextInt64()) + ".ppm"));
        return files.getReference (files.size() - 1).getFullPathName();
    }

    // The picture saved at that path (the host writes binary PPM); invalid if there is none.
    static juce::Image load (const juce::String& path)
    {
        juce::MemoryBlock data;
        if (! juce::File (path).loadFileAsData (data))
            return {};
        const auto text = juce::String (static_cast<const char*> (data.getData()), std::min<size_t> (data.getSize(), 32));
        const auto header = juce::StringArray::fromTokens (text, " \n", "");
        if (header.size() < 4 || header[0] != "P6" || header[3] != "255")
            return {};
        const int width = header[1].getIntValue(), height = header[2].getIntValue();
        const auto start = data.getSize() - static_cast<size_t> (width * height * 3);
        if (width <= 0 || height <= 0 || data.getSize() < static_cast<size_t> (width * height * 3))
            return {};

        juce::Image image (juce::Image::RGB, width, height, false);
        const auto* rgb = static_cast<const juce::uint8*> (data.getData()) + start;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, rgb += 3)
                image.setPixelAt (x, y, juce::Colour (rgb[0], rgb[1], rgb[2]));
        return image;
    }

private:
    juce::Array<juce::File> files;
};

// How many pixels of two pictures of one size differ by more than the server's rounding.
inline int countChangedPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += colourNear (a.getPixelAt (x, y), b.getPixelAt (x, y)) ? 0 : 1;
    return count;
}
} // namespace velqor
