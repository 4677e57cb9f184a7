#include "skin/SkinImage.h"

#include "framework/KUniqueHandle.h"

#include <cstring>

namespace {

// A theme part is never larger; anything above is refused before it is read.
constexpr std::uint32_t kMaxSide = 4096;
constexpr std::uint64_t kMaxFileBytes = 64u * 1024u * 1024u;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

bool SkinImage::ReadPngSize(const std::uint8_t* data, std::size_t size, int* width, int* height) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size < 33 || std::memcmp(data, kSignature, 8) != 0) return false;
    if (BigEndian32(data + 8) < 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const std::uint32_t w = BigEndian32(data + 16);
    const std::uint32_t h = BigEndian32(data + 20);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool SkinImage::LoadFromMemory(const void* data, std::size_t size, Format format) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    int w = 0;
    int h = 0;
    if (format == Format::Png) {
        if (!ReadPngSize(bytes, size, &w, &h)) return false;
    } else if (format == Format::Bitmap) {
        BITMAPINFOHEADER info;
        if (!bytes || size < sizeof(info)) return false;
        std::memcpy(&info, bytes, sizeof(info));
        const long long height = info.biHeight < 0 ? -static_cast<long long>(info.biHeight) : info.biHeight;
        if (info.biSize < sizeof(info) || info.biWidth <= 0 || info.biWidth > static_cast<LONG>(kMaxSide) ||
            height == 0 || height > kMaxSide)
            return false;
        w = info.biWidth;
        h = static_cast<int>(height);
    } else {
        return false;
    }
    m_bytes.assign(bytes, bytes + size);
    m_format = format;
    m_width = w;
    m_height = h;
    return true;
}

bool SkinImage::LoadFromResource(HMODULE module, const wchar_t* name) {
    if (!module || !name) return false;
    struct Kind {
        const wchar_t* type;
        Format format;
    };
    const Kind kinds[] = {{L"PNG", Format::Png}, {RT_BITMAP, Format::Bitmap}};
    for (const Kind& kind : kinds) {
        HRSRC found = ::FindResourceW(module, name, kind.type);
        if (!found) continue;
        HGLOBAL loaded = ::LoadResource(module, found);
        const void* data = loaded ? ::LockResource(loaded) : nullptr;
        if (data && LoadFromMemory(data, ::SizeofResource(module, found), kind.format)) return true;
    }
    return false;
}

bool SkinImage::LoadFromFile(const wchar_t* path) {
    if (!path) return false;
    KFileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > kMaxFileBytes)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        return false;
    return LoadFromMemory(bytes.data(), bytes.size(), Format::Png);
}
