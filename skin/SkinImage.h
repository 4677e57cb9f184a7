#pragma once
// One picture of the theme as the loader finds it: the encoded bytes of a
// "PNG" resource or file (or a bitmap resource) and the pixel size its header
// states. The header is checked against the data's length before it is read.
#include "framework/KWin32.h"

#include <cstdint>
#include <vector>

class SkinImage {
public:
    enum class Format { None, Png, Bitmap };

    // A resource of type "PNG" of that name, else a bitmap resource.
    bool LoadFromResource(HMODULE module, const wchar_t* name);
    // A PNG file; false for a missing, unreadable or oversized file.
    bool LoadFromFile(const wchar_t* path);
    // Reads a PNG signature and IHDR, or a bitmap's info header, from memory.
    bool LoadFromMemory(const void* data, std::size_t size, Format format);

    Format GetFormat() const { return m_format; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    // The size a PNG header states; false when the data is no PNG.
    static bool ReadPngSize(const std::uint8_t* data, std::size_t size, int* width, int* height);

private:
    Format m_format = Format::None;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_bytes;
};
