#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace velqor
{
namespace graph
{
// The spectrum drawn straight into pixels: each pixel of the plot is the backdrop, the pre line
// over it, the post spectrum's fill (the filled backdrop) below the post line, and the post line
// over all. Every pixel is worked out from its own column and row alone, so any part of the plot
// comes out the same as when the whole is drawn, and a frame costs one pass over the pixels it
// repaints: drawing the lines and the fill as paths took the renderer an outline, a sort and a
// clip for each, about as long as the line is jagged.

// A line's level across the plot: a point every `step` from `firstX`, in the image's pixels; past
// the first and the last point the line keeps their level.
struct SpectrumLine
{
    const std::vector<float>* rows = nullptr;   // none: the line is not drawn
    float firstX = 0.0f, step = 1.0f;
    float width = 1.0f;
    juce::Colour colour;

    bool drawn() const noexcept { return rows != nullptr && rows->size() >= 2; }

    struct Place
    {
        float row, slope;
        float highest, lowest;   // the rows of the segment's ends
    };

    // Where the line is at x.
    Place at (float x) const noexcept
    {
        const auto& r = *rows;
        const float last = static_cast<float> (r.size() - 1);
        const float unclamped = (x - firstX) / step;
        const float position = std::clamp (unclamped, 0.0f, last);
        const auto i = std::min (static_cast<size_t> (position), r.size() - 2);
        const float t = position - static_cast<float> (i);
        const float row = r[i] + t * (r[i + 1] - r[i]);
        if (unclamped < 0.0f || unclamped > last)
            return { row, 0.0f, row, row };
        return { row, (r[i + 1] - r[i]) / step, std::min (r[i], r[i + 1]), std::max (r[i], r[i + 1]) };
    }
};

// How a line covers one column of pixels, sampled at four places across the column. At each, the
// line covers the rows within half its width measured upright (a steep line is taller than it is
// wide), and no further than half its width past its segment's ends, so that a sharp peak keeps
// its height.
struct ColumnCover
{
    static constexpr int kSamples = 4;
    std::array<float, kSamples> centre {}, upper {}, lower {};
    int top = 0, bottom = 0;   // rows the line touches, [top, bottom]

    void sample (const SpectrumLine& line, float columnX)
    {
        const float half = 0.5f * line.width;
        for (size_t k = 0; k < kSamples; ++k)
        {
            const auto place = line.at (columnX + (static_cast<float> (k) + 0.5f) / kSamples);
            const float reach = half * std::sqrt (1.0f + place.slope * place.slope);
            centre[k] = place.row;
            upper[k] = std::max (place.row - reach, place.highest - half);
            lower[k] = std::min (place.row + reach, place.lowest + half);
        }
        top = static_cast<int> (std::floor (*std::min_element (upper.begin(), upper.end())));
        bottom = static_cast<int> (std::floor (*std::max_element (lower.begin(), lower.end())));
    }

    // The share of pixel row y the line covers, 0..1.
    float lineCover (int y) const noexcept
    {
        float sum = 0.0f;
        for (size_t k = 0; k < kSamples; ++k)
            sum += std::clamp (std::min (static_cast<float> (y + 1), lower[k]) - std::max (static_cast<float> (y), upper[k]), 0.0f, 1.0f);
        return std::min (1.0f, sum / kSamples);
    }

    // The share of pixel row y below the line's centre, 0..1.
    float belowCover (int y) const noexcept
    {
        float sum = 0.0f;
        for (size_t k = 0; k < kSamples; ++k)
            sum += std::clamp (static_cast<float> (y + 1) - centre[k], 0.0f, 1.0f);
        return sum / kSamples;
    }
};

// Moves a pixel towards a colour by amount / 256.
inline void mixPixel (juce::PixelRGB& pixel, juce::uint8 red, juce::uint8 green, juce::uint8 blue, int amount) noexcept
{
    const auto mix = [amount] (int from, int to) { return static_cast<juce::uint8> (from + (((to - from) * amount) >> 8)); };
    pixel.setARGB (255, mix (pixel.getRed(), red), mix (pixel.getGreen(), green), mix (pixel.getBlue(), blue));
}

inline int mixAmount (float share) noexcept { return static_cast<int> (share * 256.0f + 0.5f); }

// Where the spectrum may show: a rectangle less a square at each corner.
struct SpectrumBounds
{
    juce::Rectangle<int> area;
    int corner = 0;

    // The rows [top, bottom) of column x where the spectrum shows; none outside the area.
    std::pair<int, int> rows (int x) const noexcept
    {
        if (x < area.getX() || x >= area.getRight())
            return { 0, 0 };
        const bool inCorners = x < area.getX() + corner || x >= area.getRight() - corner;
        return inCorners ? std::pair { area.getY() + corner, area.getBottom() - corner } : std::pair { area.getY(), area.getBottom() };
    }
};

// Writes `area` of dest (all three images the same size, RGB) from the backdrop and the filled
// backdrop with the pre line and the post spectrum drawn over them where the spectrum shows.
inline void composeSpectrum (const juce::Image& dest, const juce::Image& backdrop, const juce::Image& filled,
                             juce::Rectangle<int> area, const SpectrumBounds& bounds, const SpectrumLine& pre, const SpectrumLine& post)
{
    area = area.getIntersection (dest.getBounds());
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData under (backdrop, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData below (filled, juce::Image::BitmapData::readOnly);
    const auto pixel = [] (const juce::Image::BitmapData& data, int x, int y) -> juce::PixelRGB&
    { return *reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y)); };

    const auto columns = static_cast<size_t> (area.getWidth());
    std::vector<ColumnCover> preCover (pre.drawn() ? columns : 0), postCover (post.drawn() ? columns : 0);
    for (size_t c = 0; c < preCover.size(); ++c)
        preCover[c].sample (pre, static_cast<float> (area.getX()) + static_cast<float> (c));
    for (size_t c = 0; c < postCover.size(); ++c)
        postCover[c].sample (post, static_cast<float> (area.getX()) + static_cast<float> (c));

    // Each column shows the backdrop above its lines and the fill alone below its post line; only
    // the rows a line or the fill's edge touches are worked out pixel by pixel. Per column: the
    // first row that is not the backdrop, the first of the fill alone, and the end of the rows
    // where the spectrum shows.
    constexpr int none = std::numeric_limits<int>::max();
    std::vector<int> firstRow (columns, none), fillFrom (columns, none), lastRow (columns, 0);
    for (size_t c = 0; c < columns; ++c)
    {
        const auto [shownTop, shownBottom] = bounds.rows (area.getX() + static_cast<int> (c));
        if (shownBottom <= shownTop)
            continue;
        int first = preCover.empty() ? none : preCover[c].top;
        if (! postCover.empty())
        {
            first = std::min (first, postCover[c].top);
            fillFrom[c] = postCover[c].bottom + 1;
        }
        firstRow[c] = std::max (shownTop, first);
        lastRow[c] = shownBottom;
    }

    // The backdrop is copied row by row first; then, along each row, the fill is copied in runs
    // and the pixels a line or the fill's edge touches are worked out one by one.
    const auto preColour = pre.colour, postColour = post.colour;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        std::memcpy (out.getPixelPointer (area.getX(), y), under.getPixelPointer (area.getX(), y),
                     static_cast<size_t> (area.getWidth() * out.pixelStride));

        for (size_t c = 0; c < columns;)
        {
            if (y < firstRow[c] || y >= lastRow[c])
            {
                ++c;
                continue;
            }

            if (y >= fillFrom[c])
            {
                auto end = c + 1;
                while (end < columns && y >= fillFrom[end] && y >= firstRow[end] && y < lastRow[end])
                    ++end;
                const int x = area.getX() + static_cast<int> (c);
                std::memcpy (out.getPixelPointer (x, y), below.getPixelPointer (x, y), (end - c) * static_cast<size_t> (out.pixelStride));
                c = end;
                continue;
            }

            const int x = area.getX() + static_cast<int> (c);
            auto p = pixel (under, x, y);
            if (! preCover.empty() && y >= preCover[c].top && y <= preCover[c].bottom)
                mixPixel (p, preColour.getRed(), preColour.getGreen(), preColour.getBlue(),
                          mixAmount (preColour.getFloatAlpha() * preCover[c].lineCover (y)));
            if (! postCover.empty() && y >= postCover[c].top)
            {
                const auto& cover = postCover[c];
                if (const float fill = cover.belowCover (y); fill > 0.0f)
                {
                    const auto& f = pixel (below, x, y);
                    mixPixel (p, f.getRed(), f.getGreen(), f.getBlue(), mixAmount (fill));
                }
                mixPixel (p, postColour.getRed(), postColour.getGreen(), postColour.getBlue(),
                          mixAmount (postColour.getFloatAlpha() * cover.lineCover (y)));
            }
            pixel (out, x, y) = p;
            ++c;
        }
    }
}
} // namespace graph
} // namespace velqor
