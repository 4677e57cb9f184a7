#pragma once
// KArchive: little-endian records in memory (bytes, 16- and 32-bit values, raw
// blocks and length-prefixed strings), and the key-protected block that seals
// settings files. Both are file formats: every byte is binding.
//
// Archive string: FF, the word FFFE, the length L in UTF-16 units (one byte when
// L <= 254; FF and a word when L <= 65533; FF, FFFF and a dword otherwise), then
// the units. A reader also takes the narrow strings of older files (length as
// above but without the FFFE mark, then L bytes in the ANSI code page).
//
// Key-protected block of N data bytes, N + 16 bytes long: checksum C and N in
// plain, then the data, C and N again, of which the whole 8-byte blocks are
// enciphered with Blowfish in CBC mode under the ANSI bytes of the key text; the
// last (N + 8) % 8 bytes stay plain.
//
// Typed reads and writes and the string operations throw the fatal code
// KFatalCode::ArchiveFault (111) on a short read or when the storage cannot
// grow; ReadBytes and WriteBytes return false.
#include <cstddef>
#include <cstdint>

class KBuffer;
class KString;

class KArchive {
public:
    explicit KArchive(int growBy = 1024);
    ~KArchive();
    KArchive(const KArchive&) = delete;
    KArchive& operator=(const KArchive&) = delete;

    // Makes this a reader over the caller's bytes (never freed here).
    KArchive& AttachForRead(const void* data, std::size_t size);

    [[nodiscard]] bool WriteBytes(const void* source, std::size_t count);
    [[nodiscard]] bool ReadBytes(void* destination, std::size_t count);
    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteDword(std::uint32_t value);
    void ReadByte(std::uint8_t& value);
    void ReadWord(std::uint16_t& value);
    void ReadDword(std::uint32_t& value);
    void WriteString(const wchar_t* text);
    void ReadString(KString& text);

    // A writer's bytes so far (start to cursor); a reader's bytes not yet read.
    const std::uint8_t* GetData() const { return m_start; }
    std::size_t GetLength() const { return std::size_t(m_cursor - m_start); }
    std::size_t GetRemaining() const { return std::size_t(m_end - m_cursor); }

private:
    bool Reserve(std::size_t count);
    void Require(std::size_t count) const;
    void Free();

    int m_growBy;
    bool m_notOwned = false;
    std::uint8_t* m_start = nullptr;
    std::uint8_t* m_end = nullptr;
    std::uint8_t* m_cursor = nullptr;
};

// Seals data bytes under a key text; false for an empty key text (the data would
// stay plain) or when the buffer cannot grow.
bool WriteProtectedBlock(const void* data, int count, const wchar_t* keyText, KBuffer& block);
// Unseals a block: true with exactly the data bytes in the buffer; false with the
// buffer emptied for a wrong size, a wrong key or damaged data.
bool ReadProtectedBlock(const void* block, int size, const wchar_t* keyText, KBuffer& data);
// The same two with the key given as bytes (a key text already in the ANSI
// code page, used unchanged); false for an empty key.
bool WriteProtectedBlockWithKey(const void* data, int count, const std::uint8_t* key, std::size_t keyLength,
                                KBuffer& block);
bool ReadProtectedBlockWithKey(const void* block, int size, const std::uint8_t* key, std::size_t keyLength,
                               KBuffer& data);
std::uint32_t ProtectedBlockChecksum(const void* bytes, int count);
