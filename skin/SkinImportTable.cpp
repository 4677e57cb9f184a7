/*
 * Walks the import directory of a PE image laid out as mapped and records, library by library,
 * each address slot with the name or ordinal bound to it. Structures are copied out through an
 * ImageView that starts at the caller's size and is cut to SizeOfImage once the optional header is
 * known, so the directory is read within the smaller of the two. A bad header returns false, while
 * a bad descriptor or thunk just ends its loop and keeps what was gathered before it. The stub
 * test at the end stands apart and works on one code byte and two addresses.
 */
#include "skin/SkinImportTable.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxName = 512;

// A view of the image that answers only for ranges inside it.
class ImageView {
public:
    ImageView(const void* base, std::size_t size) : m_base(static_cast<const std::uint8_t*>(base)), m_size(size) {}
    bool Holds(std::uint64_t offset, std::uint64_t length) const {
        // The subtraction runs only once offset <= m_size holds, so it cannot wrap, and offset +
        // length is never formed. With m_size 100, offset 96 and length 8 compare 8 <= 4 and fail.
        return offset <= m_size && length <= m_size - offset;
    }
    template <class T>
    bool Read(std::uint64_t offset, T& out) const {
        if (!Holds(offset, sizeof(T))) return false;
        // Copied rather than cast, because an offset taken from the image need not be aligned for
        // T.
        std::memcpy(&out, m_base + offset, sizeof(T));
        return true;
    }
    // A zero-terminated string that ends inside the image and within kMaxName.
    bool ReadString(std::uint64_t offset, std::string& out) const {
        out.clear();
        if (offset >= m_size) return false;
        const std::size_t room = static_cast<std::size_t>(m_size - offset);
        // The terminator must be among these bytes, so the longest name accepted has 511
        // characters; a longer one is refused, not cut.
        const std::size_t limit = room < kMaxName ? room : kMaxName;
        const auto* text = reinterpret_cast<const char*>(m_base + offset);
        for (std::size_t i = 0; i < limit; ++i) {
            if (text[i] == '\0') {
                out.assign(text, i);
                return true;
            }
        }
        return false;
    }
    void Shrink(std::size_t size) {
        if (size < m_size) m_size = size;
    }
    std::size_t Size() const { return m_size; }

private:
    const std::uint8_t* m_base;
    std::size_t m_size;
};

// Widens a PE32 image's 4-byte thunk to 64 bits so that one loop serves both formats.
bool ReadThunk(const ImageView& view, std::uint64_t offset, bool wide, std::uint64_t& value) {
    if (wide) return view.Read(offset, value);
    std::uint32_t narrow = 0;
    if (!view.Read(offset, narrow)) return false;
    value = narrow;
    return true;
}

}  // namespace

bool ReadImportTable(const void* base, std::size_t size, SkinImportTable& table) {
    table = SkinImportTable{};
    if (!base) return false;
    ImageView view(base, size);
    IMAGE_DOS_HEADER dos{};
    if (!view.Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return false;
    const std::uint64_t nt = static_cast<std::uint32_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER file{};
    WORD magic = 0;
    if (!view.Read(nt, signature) || signature != IMAGE_NT_SIGNATURE) return false;
    if (!view.Read(nt + 4, file) || !view.Read(nt + 4 + sizeof(file), magic)) return false;
    const std::uint64_t optional = nt + 4 + sizeof(file);
    IMAGE_DATA_DIRECTORY imports{};
    if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        IMAGE_OPTIONAL_HEADER64 h{};
        if (file.SizeOfOptionalHeader < sizeof(h) || !view.Read(optional, h)) return false;
        if (h.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) return false;
        table.pe32Plus = true;
        table.sizeOfImage = h.SizeOfImage;
        imports = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        IMAGE_OPTIONAL_HEADER32 h{};
        if (file.SizeOfOptionalHeader < sizeof(h) || !view.Read(optional, h)) return false;
        if (h.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) return false;
        table.sizeOfImage = h.SizeOfImage;
        imports = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    } else {
        return false;
    }
    // The image is what its own headers describe, and no more than the caller has.
    view.Shrink(table.sizeOfImage);
    if (imports.VirtualAddress == 0 || imports.Size == 0) return true;  // imports nothing
    if (!view.Holds(imports.VirtualAddress, sizeof(IMAGE_IMPORT_DESCRIPTOR))) return false;
    const bool wide = table.pe32Plus;
    const std::uint64_t thunkSize = wide ? 8 : 4;
    const std::uint64_t ordinalFlag = wide ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32;
    // Bounds the loop for a directory with no closing descriptor: a 4096-byte image has room for
    // 204 descriptors of 20 bytes.
    const std::uint64_t maxDescriptors = view.Size() / sizeof(IMAGE_IMPORT_DESCRIPTOR);
    for (std::uint64_t i = 0; i < maxDescriptors; ++i) {
        IMAGE_IMPORT_DESCRIPTOR d{};
        if (!view.Read(imports.VirtualAddress + i * sizeof(d), d)) break;
        if (d.Name == 0 && d.FirstThunk == 0) break;
        SkinImportModule module;
        if (!view.ReadString(d.Name, module.name) || d.FirstThunk == 0) break;
        // The loader writes addresses over the FirstThunk array, so the names come from
        // OriginalFirstThunk where there is one.
        const std::uint64_t names = d.OriginalFirstThunk ? d.OriginalFirstThunk : d.FirstThunk;
        const std::uint64_t maxThunks = view.Size() / thunkSize;
        for (std::uint64_t k = 0; k < maxThunks; ++k) {
            std::uint64_t entry = 0, bound = 0;
            const std::uint64_t slot = d.FirstThunk + k * thunkSize;
            // bound is read only to prove that the slot itself lies inside the image; its value is
            // not kept.
            if (!ReadThunk(view, names + k * thunkSize, wide, entry) || !ReadThunk(view, slot, wide, bound)) break;
            if (entry == 0) break;
            SkinImportSlot s;
            s.slotRva = static_cast<std::uint32_t>(slot);
            if (entry & ordinalFlag) {
                s.byOrdinal = true;
                s.ordinal = static_cast<std::uint16_t>(entry & 0xFFFF);
            } else if (entry > 0xFFFFFFFFu || !view.ReadString((entry & 0xFFFFFFFFu) + 2, s.name)) {
                // A name outside the image: the slot is kept without one (never hooked by name).
                s.name.clear();
            }
            module.slots.push_back(std::move(s));
        }
        table.modules.push_back(std::move(module));
    }
    return true;
}

bool IsWindows9xSharedStub(const std::uint8_t* code, std::uint64_t address, std::uint64_t highestApplicationAddress) {
    return code && address > highestApplicationAddress && code[0] == 0x68;
}
