#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velqor::render
{
// Writes 8-bit RGB pixels (rows top to bottom, 3 bytes a pixel) as a PNG file, with stored
// (uncompressed) deflate blocks: pictures for people and tests, with no image library needed.
// Throws std::runtime_error when the file cannot be written.
void writePng (const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
} // namespace velqor::render
