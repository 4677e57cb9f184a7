#include "skin/SkinThemeModule.h"

#include <cstring>

namespace {

constexpr std::uint64_t kPreferredBase = 0x10000000u;
constexpr unsigned kMaxSections = 96;
// Directory entries visited while checking the resource tree; a tree whose
// directories point at each other again and again is refused past this.
constexpr unsigned kMaxResourceEntries = 100000;

struct ImageLayout {
    const IMAGE_NT_HEADERS32* nt = nullptr;
    const IMAGE_SECTION_HEADER* sections = nullptr;
    unsigned sectionCount = 0;
};

template <class T>
T ReadAt(const std::uint8_t* base, std::uint64_t offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

// The headers of an image that may be copied, or false (invariants 1 and 2).
bool ReadLayout(const std::uint8_t* image, std::size_t size, ImageLayout& out) {
    const std::uint64_t length = size;
    if (!image || length < sizeof(IMAGE_DOS_HEADER)) return false;
    const auto dos = ReadAt<IMAGE_DOS_HEADER>(image, 0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return false;
    const std::uint64_t ntOffset = static_cast<std::uint64_t>(dos.e_lfanew);
    const std::uint64_t fileHeaderEnd = ntOffset + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    if (fileHeaderEnd > length) return false;
    if (ReadAt<DWORD>(image, ntOffset) != IMAGE_NT_SIGNATURE) return false;
    const auto fileHeader = ReadAt<IMAGE_FILE_HEADER>(image, ntOffset + sizeof(DWORD));
    if (fileHeader.SizeOfOptionalHeader < sizeof(IMAGE_OPTIONAL_HEADER32)) return false;
    const std::uint64_t sectionTable = fileHeaderEnd + fileHeader.SizeOfOptionalHeader;
    if (sectionTable > length || ntOffset % alignof(DWORD) != 0) return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image + ntOffset);
    const IMAGE_OPTIONAL_HEADER32& opt = nt->OptionalHeader;
    if (opt.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return false;
    if (opt.SizeOfImage == 0 || opt.SizeOfImage > kMaxThemeImageSize) return false;
    if (opt.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE) return false;
    const unsigned count = fileHeader.NumberOfSections;
    if (count == 0 || count > kMaxSections) return false;
    const std::uint64_t sectionTableEnd = sectionTable + std::uint64_t(count) * sizeof(IMAGE_SECTION_HEADER);
    if (sectionTableEnd > length || opt.SizeOfHeaders < sectionTableEnd || opt.SizeOfHeaders > length ||
        opt.SizeOfHeaders > opt.SizeOfImage)
        return false;
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(image + sectionTable);
    for (unsigned i = 0; i < count; ++i) {
        const IMAGE_SECTION_HEADER& s = sections[i];
        const std::uint64_t raw = s.SizeOfRawData;
        if (std::uint64_t(s.PointerToRawData) + raw > length) return false;
        if (std::uint64_t(s.VirtualAddress) + raw > opt.SizeOfImage) return false;
        if (raw != 0 && s.VirtualAddress < opt.SizeOfHeaders) return false;
    }
    const IMAGE_DATA_DIRECTORY& dir = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    if (dir.Size < sizeof(IMAGE_RESOURCE_DIRECTORY) || std::uint64_t(dir.VirtualAddress) + dir.Size > opt.SizeOfImage ||
        dir.VirtualAddress < opt.SizeOfHeaders)
        return false;
    out.nt = nt;
    out.sections = sections;
    out.sectionCount = count;
    return true;
}

// Checks one resource directory of the mapped view and everything below it.
class ResourceTreeCheck {
public:
    ResourceTreeCheck(const std::uint8_t* view, std::uint64_t imageSize, std::uint64_t rva, std::uint64_t size)
        : m_view(view), m_imageSize(imageSize), m_root(rva), m_size(size) {}

    bool Directory(std::uint64_t offset, int level) {
        if (level > 2 || offset % 4 != 0 || offset + sizeof(IMAGE_RESOURCE_DIRECTORY) > m_size) return false;
        const auto dir = ReadAt<IMAGE_RESOURCE_DIRECTORY>(m_view, m_root + offset);
        const std::uint64_t entries = std::uint64_t(dir.NumberOfNamedEntries) + dir.NumberOfIdEntries;
        const std::uint64_t first = offset + sizeof(IMAGE_RESOURCE_DIRECTORY);
        if (first + entries * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY) > m_size) return false;
        for (std::uint64_t i = 0; i < entries; ++i) {
            if (++m_visited > kMaxResourceEntries) return false;
            const auto entry = ReadAt<IMAGE_RESOURCE_DIRECTORY_ENTRY>(
                m_view, m_root + first + i * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
            if (entry.NameIsString && !Name(entry.NameOffset)) return false;
            if (entry.DataIsDirectory) {
                if (!Directory(entry.OffsetToDirectory, level + 1)) return false;
            } else if (level != 2 || !Data(entry.OffsetToData)) {
                return false;
            }
        }
        return true;
    }

private:
    bool Name(std::uint64_t offset) const {
        if (offset % 2 != 0 || offset + sizeof(WORD) > m_size) return false;
        const std::uint64_t chars = ReadAt<WORD>(m_view, m_root + offset);
        return offset + sizeof(WORD) + chars * sizeof(WCHAR) <= m_size;
    }
    bool Data(std::uint64_t offset) const {
        if (offset % 4 != 0 || offset + sizeof(IMAGE_RESOURCE_DATA_ENTRY) > m_size) return false;
        const auto data = ReadAt<IMAGE_RESOURCE_DATA_ENTRY>(m_view, m_root + offset);
        return std::uint64_t(data.OffsetToData) + data.Size <= m_imageSize;
    }

    const std::uint8_t* m_view;
    std::uint64_t m_imageSize;
    std::uint64_t m_root;
    std::uint64_t m_size;
    unsigned m_visited = 0;
};

}  // namespace

HMODULE MapResourceModule(const void* image, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    ImageLayout layout;
    if (!ReadLayout(bytes, size, layout)) return nullptr;
    const IMAGE_OPTIONAL_HEADER32& opt = layout.nt->OptionalHeader;
    const std::uint64_t viewSize = std::uint64_t(opt.SizeOfImage) + 4096;
    HANDLE mapping =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(viewSize), nullptr);
    if (!mapping) return nullptr;
    void* view = nullptr;
    if (static_cast<std::uint64_t>(opt.ImageBase) == kPreferredBase)
        view = ::MapViewOfFileEx(mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(viewSize),
                                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(kPreferredBase)));
    if (!view) view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(viewSize));
    ::CloseHandle(mapping);  // the view keeps the mapping alive
    if (!view) return nullptr;
    auto* target = static_cast<std::uint8_t*>(view);
    std::memcpy(target, bytes, opt.SizeOfHeaders);
    for (unsigned i = 0; i < layout.sectionCount; ++i) {
        const IMAGE_SECTION_HEADER& s = layout.sections[i];
        if (s.SizeOfRawData) std::memcpy(target + s.VirtualAddress, bytes + s.PointerToRawData, s.SizeOfRawData);
    }
    const IMAGE_DATA_DIRECTORY& dir = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    ResourceTreeCheck tree(target, opt.SizeOfImage, dir.VirtualAddress, dir.Size);
    if (!tree.Directory(0, 0)) {
        ::UnmapViewOfFile(view);
        return nullptr;
    }
    return static_cast<HMODULE>(view);
}

void UnmapResourceModule(HMODULE module) {
    if (module) ::UnmapViewOfFile(module);
}
