#pragma once
// The layout-settings record of a genealogy: a fixed block of 2876 bytes that
// is stored byte for byte in config.设置 and read by field everywhere a page
// is composed. The class holds nothing but those bytes; every accessor reads
// or writes the little-endian value at the field's offset (LayoutFields.h),
// so Data() is always exactly the stored blob, on any build.
//
// Invariants:
//  1. sizeof(LayoutSettings) == 2876 and the bytes are the blob; no padding,
//     no cached copies of fields.
//  2. Writers change only the bytes of the field they write; reserved bytes
//     keep whatever the stored blob held.
//  3. A text written through Set(TextField, ...) is cut to units - 1 and the
//     rest of its field is zero-filled, so it is always terminated.
#include "framework/KStoredRecord.h"
#include "settings/LayoutFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == 2, "the record's texts are UTF-16 units");

// One printed element's font: a face of at most 15 characters and a font word.
struct FontSpec {
    std::wstring face;  // empty = not set
    std::uint32_t word = 0;

    bool operator==(const FontSpec&) const = default;
};

// The font word: size code 0-9 in bits 0-3, width percent in bits 4-12, bold,
// italic, underline and strike-out in bits 13-16, an explicit size (tenths of
// a point, 1-511) in bits 17-25 that replaces the size code when non-zero.
namespace fontword {
inline constexpr std::uint32_t kBold = 1u << 13;
inline constexpr std::uint32_t kItalic = 1u << 14;
inline constexpr std::uint32_t kUnderline = 1u << 15;
inline constexpr std::uint32_t kStrikeOut = 1u << 16;

constexpr std::uint32_t Make(unsigned sizeCode, unsigned widthPercent = 100, std::uint32_t styleBits = 0) {
    return (sizeCode & 0xFu) | ((widthPercent & 0x1FFu) << 4) |
           (styleBits & (kBold | kItalic | kUnderline | kStrikeOut));
}
constexpr unsigned SizeCode(std::uint32_t word) { return word & 0xFu; }
constexpr unsigned WidthPercent(std::uint32_t word) { return (word >> 4) & 0x1FFu; }
constexpr unsigned ExplicitSize(std::uint32_t word) { return (word >> 17) & 0x1FFu; }
constexpr std::uint32_t WithExplicitSize(std::uint32_t word, unsigned size) {
    return (word & ~(0x1FFu << 17)) | ((size & 0x1FFu) << 17);
}
// The size in tenths of a point: the explicit size, else the size code's
// (一号 26 pt ... 小五号 9 pt); 0 for a code beyond the table.
unsigned SizeInTenths(std::uint32_t word);
}  // namespace fontword

// The text that describes a font wherever one is shown: "宋体，五号，粗体".
std::wstring FormatFontText(const FontSpec& font);

class LayoutSettings {
public:
    static constexpr std::size_t kSize = 2876;

    LayoutSettings() { m_bytes.fill(0); }

    std::uint8_t Get(layout::ByteField f) const { return m_bytes[f.offset]; }
    bool Get(layout::FlagField f) const { return m_bytes[f.offset] != 0; }
    std::uint16_t Get(layout::U16Field f) const { return ReadU16(f.offset); }
    std::uint32_t Get(layout::U32Field f) const { return ReadU32(f.offset); }
    std::int32_t Get(layout::I32Field f) const { return static_cast<std::int32_t>(ReadU32(f.offset)); }
    std::uint32_t Get(layout::ColourField f) const { return ReadU32(f.offset); }
    std::wstring Get(layout::TextField f) const;
    FontSpec Get(layout::FontField f) const;

    void Set(layout::ByteField f, std::uint8_t v) { m_bytes[f.offset] = v; }
    void Set(layout::FlagField f, bool v) { m_bytes[f.offset] = v ? 1 : 0; }
    void Set(layout::U16Field f, std::uint16_t v) { WriteU16(f.offset, v); }
    void Set(layout::U32Field f, std::uint32_t v) { WriteU32(f.offset, v); }
    void Set(layout::I32Field f, std::int32_t v) { WriteU32(f.offset, static_cast<std::uint32_t>(v)); }
    void Set(layout::ColourField f, std::uint32_t v) { WriteU32(f.offset, v); }
    void Set(layout::TextField f, std::wstring_view text);
    // The face is cut to 15 characters.
    void Set(layout::FontField f, const FontSpec& font);

    // Raw access for code that addresses the record by offset (upgrade steps).
    std::uint8_t ByteAt(std::size_t offset) const { return offset < kSize ? m_bytes[offset] : 0; }
    void SetByteAt(std::size_t offset, std::uint8_t v) {
        if (offset < kSize) m_bytes[offset] = v;
    }
    std::uint16_t U16At(std::size_t offset) const { return offset + 2 <= kSize ? ReadU16(offset) : 0; }
    void SetU16At(std::size_t offset, std::uint16_t v) {
        if (offset + 2 <= kSize) WriteU16(offset, v);
    }
    std::uint32_t U32At(std::size_t offset) const { return offset + 4 <= kSize ? ReadU32(offset) : 0; }
    void SetU32At(std::size_t offset, std::uint32_t v) {
        if (offset + 4 <= kSize) WriteU32(offset, v);
    }

    const std::uint8_t* Data() const { return m_bytes.data(); }
    std::uint8_t* Data() { return m_bytes.data(); }
    static constexpr std::size_t Size() { return kSize; }

    // Takes a stored blob: at most kSize bytes are copied; a shorter blob
    // leaves the rest of the record as it was. Returns the bytes copied.
    std::size_t AssignBlob(const void* data, std::size_t size);

    bool operator==(const LayoutSettings&) const = default;

private:
    std::uint16_t ReadU16(std::size_t o) const {
        return static_cast<std::uint16_t>(m_bytes[o] | (m_bytes[o + 1] << 8));
    }
    std::uint32_t ReadU32(std::size_t o) const {
        return std::uint32_t(m_bytes[o]) | (std::uint32_t(m_bytes[o + 1]) << 8) |
               (std::uint32_t(m_bytes[o + 2]) << 16) | (std::uint32_t(m_bytes[o + 3]) << 24);
    }
    void WriteU16(std::size_t o, std::uint16_t v) {
        m_bytes[o] = std::uint8_t(v);
        m_bytes[o + 1] = std::uint8_t(v >> 8);
    }
    void WriteU32(std::size_t o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes[o + i] = std::uint8_t(v >> (8 * i));
    }

    std::array<std::uint8_t, kSize> m_bytes;
};

// The record is exactly the stored blob, in every build.
K_STORED_RECORD(LayoutSettings, 2876);
static_assert(LayoutSettings::kSize == 2876);

// --- page styles -----------------------------------------------------------
// Style codes: 0 欧式, 1 吊线式, 2 欧式后转式, 3 吊线后转式, 4 苏式, 5 现代欧式,
// 6 现代吊线式, 7 现代欧式后转式, 8 现代吊线后转式, 9 书籍式, 10 书籍分栏式.
constexpr bool IsTraditionalStyle(int code) { return code >= 0 && code <= 4; }
constexpr bool IsModernStyle(int code) { return code >= 5 && code <= 8; }
constexpr bool IsTurnBackStyle(int code) { return code == 2 || code == 3 || code == 7 || code == 8; }
constexpr bool IsHangingLineStyle(int code) { return code == 1 || code == 3 || code == 6 || code == 8; }
constexpr bool IsSuStyle(int code) { return code == 4; }
constexpr bool IsBookStyle(int code) { return code == 9 || code == 10; }
constexpr bool IsVerticalStyle(int code) { return code >= 0 && code <= 8; }

// What a style requires of the record, run after every save and after a
// change of style: the record is brought into a state the style can print.
void NormaliseLayoutForStyle(LayoutSettings& settings, int styleCode);

// The repagination decision after the layout sheet's OK: true when a byte
// below layout::kPageLinkRelevantBytes differs, or a later field that
// pagination or page numbering reads (see kPageLinkRelevantBytes), so the
// stored page links of the book must be reset with the save.
bool LayoutChangeResetsPageLinks(const LayoutSettings& before, const LayoutSettings& after);

// Copy settings from another genealogy: the source replaces the target except
// for the texts that hold the genealogy's name and the style and generation
// fields (+972, +1164, +1696 to +1701, +1925).
void CopyLayoutSettingsKeepingIdentity(LayoutSettings& target, const LayoutSettings& source);

// What the new-genealogy wizard chose, for the creation defaults.
struct LayoutCreationChoices {
    std::wstring genealogyName;
    std::uint8_t styleCode = 0;
    std::uint8_t generationsPerLineage = 5;
    std::uint8_t generationsPerChart = 5;
    bool oldGenealogyMode = false;
    bool founderTypedByEntryRules = true;  // professional mode
};

// The record of a new genealogy: all zero, then every default of the record
// and the wizard's choices.
LayoutSettings MakeCreationDefaults(const LayoutCreationChoices& choices);
