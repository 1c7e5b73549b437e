/*
 * Encodes 8-bit RGB pixels as a PNG file with no compression. writePng puts a filter byte before
 * each pixel row and wraps the rows in a zlib stream made only of stored deflate blocks, closed by
 * an Adler-32 checksum. It then writes the signature and the IHDR, IDAT and IEND chunks through
 * writeChunk, which frames each chunk with its length and a CRC from crc32. putBigEndian supplies
 * the big-endian integers both formats need.
 */
#include "PngFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <stdexcept>

namespace velqor::render
{
namespace
{
uint32_t crc32 (const uint8_t* data, size_t size, uint32_t crc = 0)
{
    // The 256-entry table is built once, on the first call, and reused after that; each entry is
    // its byte's remainder after eight shift-and-xor rounds.
    static const auto table = []
    {
        std::array<uint32_t, 256> t {};
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The value is inverted going in and coming out, so the default start of 0 gives a fresh
    // checksum.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// Appends the four bytes most significant first: 0x01020304 becomes 01 02 03 04.
void putBigEndian (std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<uint8_t> (value >> shift));
}

void writeChunk (std::ofstream& file, const char* type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk;
    putBigEndian (chunk, static_cast<uint32_t> (data.size()));
    chunk.insert (chunk.end(), type, type + 4);
    chunk.insert (chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length field, hence the 4-byte skip; for IEND the
    // length is 0 and only the four type letters are checksummed.
    putBigEndian (chunk, crc32 (chunk.data() + 4, chunk.size() - 4));
    file.write (reinterpret_cast<const char*> (chunk.data()), static_cast<std::streamsize> (chunk.size()));
}
} // namespace

void writePng (const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    // Each row starts with filter type 0.
    const auto rowBytes = static_cast<size_t> (width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve ((rowBytes + 1) * static_cast<size_t> (height));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0);
        const auto* row = rgb.data() + static_cast<size_t> (y) * rowBytes;
        raw.insert (raw.end(), row, row + rowBytes);
    }

    // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
    std::vector<uint8_t> z { 0x78, 0x01 };
    // The offset == 0 test makes the loop run once even for empty pixel data, giving one empty
    // final block. A 2-pixel-wide, 1-row image gives 7 raw bytes, framed as 01, then 07 00, then
    // F8 FF, then the 7 bytes.
    for (size_t offset = 0; offset < raw.size() || offset == 0;)
    {
        const auto length = std::min<size_t> (65535, raw.size() - offset);
        const bool last = offset + length >= raw.size();
        z.push_back (last ? 1 : 0);
        z.push_back (static_cast<uint8_t> (length & 0xFF));
        z.push_back (static_cast<uint8_t> (length >> 8));
        z.push_back (static_cast<uint8_t> (~length & 0xFF));
        z.push_back (static_cast<uint8_t> ((~length >> 8) & 0xFF));
        z.insert (z.end(), raw.begin() + static_cast<std::ptrdiff_t> (offset), raw.begin() + static_cast<std::ptrdiff_t> (offset + length));
        offset += length;
        if (last)
            break;
    }
    // Adler-32 runs over the raw rows, not the block framing; both sums are reduced at each byte,
    // so they stay below 65521 and cannot overflow.
    uint32_t a = 1, b = 0;
    for (const auto byte : raw)
    {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    putBigEndian (z, (b << 16) | a);

    std::vector<uint8_t> header;
    putBigEndian (header, static_cast<uint32_t> (width));
    putBigEndian (header, static_cast<uint32_t> (height));
    header.insert (header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter choice, no interlace

    std::ofstream file (path, std::ios::binary);
    static const uint8_t signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    file.write (reinterpret_cast<const char*> (signature), sizeof signature);
    writeChunk (file, "IHDR", header);
    writeChunk (file, "IDAT", z);
    writeChunk (file, "IEND", {});
    // Stream errors are checked once, after every write, so a failed open still runs all the
    // writes before the throw.
    if (! file)
        throw std::runtime_error ("cannot write " + path);
}
} // namespace velqor::render
