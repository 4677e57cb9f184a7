/*
 * Reads and writes little-endian values and strings in a memory buffer, and packs data into blocks
 * protected by a key. The archive works with the start, cursor and end of its buffer: writes pass
 * through WriteBytes, which grows an owned buffer, and reads check the remaining bytes before the
 * cursor moves. WriteBytes and ReadBytes report failure as false, while the typed calls throw. The
 * block functions need no archive; they put a checksum frame on both sides of the data and use the
 * first one to check what was deciphered.
 */
#include "framework/KArchive.h"

#include "framework/Blowfish.h"
#include "framework/KBuffer.h"
#include "framework/KStoredRecord.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"
#include "framework/KWin32.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The checksum's multiplier: fixed for ever, writers and readers share it.
constexpr std::uint32_t kChecksumMultiplier = 0x01000193u;

std::uint32_t LoadDword(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void StoreDword(std::uint32_t v, std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The frame of a key-protected block: before the data in plain and after it
// enciphered, the data's checksum and its length, little-endian.
struct ProtectedBlockFrame {
    std::uint32_t checksum;
    std::uint32_t count;
};
K_STORED_RECORD(ProtectedBlockFrame, 8);
K_STORED_FIELD(ProtectedBlockFrame, checksum, 0);
K_STORED_FIELD(ProtectedBlockFrame, count, 4);
constexpr int kFrameBytes = int(sizeof(ProtectedBlockFrame));

// Goes byte by byte, so the trailing frame may start at an unaligned address, as it does after 5
// bytes of data.
void StoreFrame(const ProtectedBlockFrame& frame, std::uint8_t* p) {
    StoreDword(frame.checksum, p + offsetof(ProtectedBlockFrame, checksum));
    StoreDword(frame.count, p + offsetof(ProtectedBlockFrame, count));
}

ProtectedBlockFrame LoadFrame(const std::uint8_t* p) {
    return {LoadDword(p + offsetof(ProtectedBlockFrame, checksum)),
            LoadDword(p + offsetof(ProtectedBlockFrame, count))};
}

std::string AnsiKey(const wchar_t* keyText) {
    if (keyText == nullptr || *keyText == 0) return std::string();
    // With a source length of -1 the result counts the terminating zero: "abc" gives 4, and the
    // key keeps 3 bytes. A result of 1 is an empty text and 0 a failure; both give an empty key,
    // which the block functions refuse.
    int n = ::WideCharToMultiByte(CP_ACP, 0, keyText, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, keyText, -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
}

}  // namespace

KArchive::KArchive(int growBy) : m_growBy(growBy > 0 ? growBy : 1) {}

KArchive::~KArchive() { Free(); }

// Attached bytes belong to the caller and are only let go. Clearing m_notOwned lets the archive
// allocate a buffer of its own afterwards.
void KArchive::Free() {
    if (!m_notOwned) std::free(m_start);
    m_start = m_end = m_cursor = nullptr;
    m_notOwned = false;
}

// Nothing is copied, so the caller's bytes must outlive the reading. Null data leaves an empty
// archive whatever the size says.
KArchive& KArchive::AttachForRead(const void* data, std::size_t size) {
    Free();
    m_notOwned = true;
    if (data != nullptr) {
        m_start = m_cursor = static_cast<std::uint8_t*>(const_cast<void*>(data));
        m_end = m_start + size;
    }
    return *this;
}

bool KArchive::Reserve(std::size_t n) {
    if (std::size_t(m_end - m_cursor) >= n) return true;
    if (m_notOwned) return false;  // a reader's bytes never grow
    std::size_t used = std::size_t(m_cursor - m_start);
    std::size_t size = std::size_t(m_end - m_start);
    // Growth is the larger of m_growBy and what is missing. With a size of 16, 14 used and 10 more
    // wanted, 8 are missing: an m_growBy of 4 gives 24 bytes, one of 32 gives 48.
    std::size_t shortfall = used + n - size;
    std::size_t newSize = size + (std::size_t(m_growBy) > shortfall ? std::size_t(m_growBy) : shortfall);
    auto* block = static_cast<std::uint8_t*>(std::malloc(newSize));
    // The old block is freed only after the copy, so a failed allocation leaves the archive as it
    // was.
    if (block == nullptr) return false;
    if (used > 0) std::memcpy(block, m_start, used);
    std::free(m_start);
    m_start = block;
    m_cursor = block + used;
    m_end = block + newSize;
    return true;
}

void KArchive::Require(std::size_t n) const {
    if (std::size_t(m_end - m_cursor) < n) ThrowFatal(KFatalCode::ArchiveFault);
}

bool KArchive::WriteBytes(const void* source, std::size_t count) {
    if (count == 0) return true;
    if (source == nullptr || !Reserve(count)) return false;
    std::memcpy(m_cursor, source, count);
    m_cursor += count;
    return true;
}

bool KArchive::ReadBytes(void* destination, std::size_t count) {
    if (count == 0) return true;
    if (destination == nullptr || std::size_t(m_end - m_cursor) < count) return false;
    std::memcpy(destination, m_cursor, count);
    m_cursor += count;
    return true;
}

void KArchive::WriteByte(std::uint8_t value) {
    if (!WriteBytes(&value, 1)) ThrowFatal(KFatalCode::ArchiveFault);
}

void KArchive::WriteWord(std::uint16_t value) {
    const std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    if (!WriteBytes(bytes, 2)) ThrowFatal(KFatalCode::ArchiveFault);
}

void KArchive::WriteDword(std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreDword(value, bytes);
    if (!WriteBytes(bytes, 4)) ThrowFatal(KFatalCode::ArchiveFault);
}

void KArchive::ReadByte(std::uint8_t& value) {
    Require(1);
    value = *m_cursor++;
}

void KArchive::ReadWord(std::uint16_t& value) {
    Require(2);
    value = std::uint16_t(m_cursor[0] | (m_cursor[1] << 8));
    m_cursor += 2;
}

void KArchive::ReadDword(std::uint32_t& value) {
    Require(4);
    value = LoadDword(m_cursor);
    m_cursor += 4;
}

// A string starts with FF FE FF, the mark of 16-bit text, followed by the length in the shortest
// form that holds it. "ab" becomes FF FE FF 02 61 00 62 00, and 300 characters start FF FE FF FF
// 2C 01. The limits are 254 and 65533 because 0xFF, 0xFFFE and 0xFFFF have meanings of their own
// to ReadString.
void KArchive::WriteString(const wchar_t* text) {
    const std::size_t length = text ? std::wcslen(text) : 0;
    WriteByte(0xFF);
    WriteWord(0xFFFE);
    if (length <= 254) {
        WriteByte(std::uint8_t(length));
    } else if (length <= 65533) {
        WriteByte(0xFF);
        WriteWord(std::uint16_t(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDword(std::uint32_t(length));
    }
    for (std::size_t i = 0; i < length; ++i) WriteWord(std::uint16_t(text[i]));
}

void KArchive::ReadString(KString& text) {
    // Nothing moves and the output is untouched unless the whole string is there.
    std::uint8_t* const start = m_cursor;
    try {
        bool wide = false;
        std::uint32_t length = 0;
        std::uint8_t b = 0;
        ReadByte(b);
        length = b;
        if (b == 0xFF) {
            std::uint16_t w = 0;
            ReadWord(w);
            if (w == 0xFFFE) {
                wide = true;
                ReadByte(b);
                length = b;
                if (b == 0xFF) {
                    ReadWord(w);
                    length = w;
                    if (w == 0xFFFF) ReadDword(length);
                }
            } else if (w == 0xFFFF) {
                ReadDword(length);
            } else {
                length = w;
            }
        }
        // Counted in 64 bits, since a damaged length of 0x80000000 doubled in 32 bits would wrap
        // to 0 and pass the check. The check comes before the allocation, and the second limit
        // keeps the length within the int that KString takes.
        const std::uint64_t bytes = wide ? std::uint64_t(length) * 2 : length;
        if (bytes > std::uint64_t(m_end - m_cursor) || length > 0x7FFFFFFFu) ThrowFatal(KFatalCode::ArchiveFault);
        if (length == 0) {
            text.Empty();
        } else if (wide) {
            std::wstring units(length, L'\0');
            for (std::uint32_t i = 0; i < length; ++i) {
                units[i] = wchar_t(m_cursor[2 * i] | (m_cursor[2 * i + 1] << 8));
            }
            text = KString(units.data(), int(length));
        } else {
            text = KString(reinterpret_cast<const char*>(m_cursor), int(length));
        }
        m_cursor += bytes;
    } catch (int) {
        m_cursor = start;
        throw;
    }
}

std::uint32_t ProtectedBlockChecksum(const void* bytes, int count) {
    std::uint32_t c = 0;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // The sum wraps modulo 2^32 and depends on the order of the bytes: 1, 2 gives 0x01000195 and
    // 2, 1 gives 0x02000327. No data gives 0.
    for (int i = 0; p != nullptr && i < count; ++i) c = c * kChecksumMultiplier + p[i];
    return c;
}

// Runs a block operation under the key text's ANSI bytes, wiped afterwards.
template <class Operation>
static bool WithAnsiKey(const wchar_t* keyText, Operation operation) {
    std::string key = AnsiKey(keyText);
    const bool done = operation(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    Wipe(key);
    return done;
}

bool WriteProtectedBlock(const void* data, int count, const wchar_t* keyText, KBuffer& block) {
    return WithAnsiKey(keyText, [&](const std::uint8_t* key, std::size_t length) {
        return WriteProtectedBlockWithKey(data, count, key, length, block);
    });
}

bool WriteProtectedBlockWithKey(const void* data, int count, const std::uint8_t* key, std::size_t keyLength,
                                KBuffer& block) {
    if (key == nullptr || keyLength == 0 || count < 0 || (count > 0 && data == nullptr) ||
        count > 0x7FFFFFFF - 2 * kFrameBytes) {
        block.Free();
        return false;
    }
    // For 8 bytes of data the block has 24: the plain frame at 0, the data at 8 and the second
    // frame at 16. The cipher runs over the 16 bytes from offset 8.
    const ProtectedBlockFrame frame{ProtectedBlockChecksum(data, count), std::uint32_t(count)};
    if (!block.Reserve(count + 2 * kFrameBytes, true)) return false;
    std::uint8_t* p = block.GetData();
    StoreFrame(frame, p);
    if (count > 0) std::memcpy(p + kFrameBytes, data, size_t(count));
    StoreFrame(frame, p + kFrameBytes + count);
    BlowfishCbc(p + kFrameBytes, size_t(count) + kFrameBytes, key, keyLength, true);
    return true;
}

bool ReadProtectedBlock(const void* block, int size, const wchar_t* keyText, KBuffer& data) {
    return WithAnsiKey(keyText, [&](const std::uint8_t* key, std::size_t length) {
        return ReadProtectedBlockWithKey(block, size, key, length, data);
    });
}

bool ReadProtectedBlockWithKey(const void* block, int size, const std::uint8_t* key, std::size_t keyLength,
                               KBuffer& data) {
    // Emptied first, so that a refused block leaves no earlier data behind. The block must
    // therefore not lie in this buffer.
    data.Free();
    const auto* p = static_cast<const std::uint8_t*>(block);
    if (p == nullptr || size < 2 * kFrameBytes) return false;
    const ProtectedBlockFrame frame = LoadFrame(p);
    const std::uint32_t count = frame.count;
    // The 64-bit sum cannot wrap, and the match with size also keeps count within an int for the
    // casts below.
    if (std::uint64_t(count) + 2 * kFrameBytes != std::uint64_t(size)) return false;
    if (key == nullptr || keyLength == 0) return false;
    // The trailing frame is taken along because it was enciphered in one run with the data;
    // SetLength cuts it off again.
    if (!data.Set(p + kFrameBytes, size - kFrameBytes)) {
        data.Free();
        return false;
    }
    BlowfishCbc(data.GetData(), size_t(size) - kFrameBytes, key, keyLength, false);
    if (ProtectedBlockChecksum(data.GetData(), int(count)) != frame.checksum || !data.SetLength(int(count))) {
        // After a wrong key or damaged bytes the deciphered content is zeroed before the buffer is
        // released.
        std::memset(data.GetData(), 0, size_t(data.GetCapacity()));
        data.Free();
        return false;
    }
    return true;
}
