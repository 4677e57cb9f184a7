#pragma once
// The stored form of an electronic book: five resources of the type "LFDZP" in
// Folivue.exe (ids 0 to 4) and the page data appended behind the program file's
// last section. Every byte is binding: whatever writes a book writes exactly
// these records, and the viewer only reads them. All integers little-endian.
//
//   LFDZP 0  header blob under the built-in key (books without a password)
//   LFDZP 1  header blob under the access password (used only without id 0)
//   LFDZP 2  sized zlib blob of the five pictures
//   LFDZP 3  sized zlib blob of the music files
//   LFDZP 4  u64: the size of the data appended to the program file
//
// A header blob is the framework's key-protected block of the L header bytes
// (L + 16 bytes). Offsets inside the header count from its first byte; offsets
// of volume data and name indexes from the first byte of the appended data.
#include "framework/KStoredRecord.h"

#include <cstdint>

// Resource type and ids of the book inside the program file.
inline constexpr char kBookResourceType[] = "LFDZP";
enum BookResourceId : int {
    kBookHeaderPlain = 0,
    kBookHeaderPassword = 1,
    kBookImages = 2,
    kBookMusic = 3,
    kBookDataSize = 4,
};

// The dword at header offset 124 and the tag of every music entry: proves that
// the header was deciphered with the right key.
inline constexpr std::uint32_t kBookCheckValue = 0x4C465A50u;
inline constexpr std::uint32_t kBookImageTag = 0x19540804u;
inline constexpr std::uint32_t kBookMusicTag = 0x19800512u;
inline constexpr std::uint32_t kBookVolumeTag = 0x19800611u;
inline constexpr std::uint32_t kBookPageDataTag = 0x20030817u;
inline constexpr std::uint32_t kBookNameIndexTag = 0x20061110u;

// The fixed part of the header; the music entries follow at offset 132, the
// volume table stands wherever volumeTableOffset says.
#pragma pack(push, 1)
struct EBookHeader {
    std::uint8_t unused0[8];
    char title[32];  // ANSI, ended by a zero byte
    std::uint32_t backgroundOffset;
    std::uint32_t frontCoverOffset;
    std::uint32_t insideFrontOffset;
    std::uint32_t insideBackOffset;
    std::uint32_t backCoverOffset;  // the last picture record of the blob
    std::int32_t turnPeriod;        // milliseconds of the page-turn timer
    std::int32_t autoTurnDelay;     // milliseconds
    std::int32_t autoTurnAtStart;
    std::int32_t rightToLeft;
    std::int32_t keepNaturalSize;
    std::int32_t designWidth;
    std::int32_t designHeight;
    std::uint8_t unused88[8];
    std::int32_t pageWidth;  // pixels of a page's printed area
    std::int32_t pageHeight;
    std::int32_t musicCount;
    std::int32_t volumeCount;
    std::uint16_t topMargin;
    std::uint16_t bottomMargin;
    std::uint16_t leftMargin;
    std::uint16_t rightMargin;
    std::uint16_t insetX;
    std::uint16_t insetY;
    std::uint32_t checkValue;  // kBookCheckValue
    std::uint32_t volumeTableOffset;
};

struct EBookMusicEntry {
    std::uint32_t tag;     // kBookCheckValue; other entries are skipped
    char extension[32];    // "mp3", "wma", "wav", without the dot
    std::uint32_t size;    // bytes of the music file
    std::uint32_t offset;  // of its record in the inflated music blob
};

struct EBookVolume {
    std::uint32_t tag;  // kBookVolumeTag
    char name[32];      // ANSI, ended by a zero byte
    std::int32_t pageNumberOffset;
    std::uint64_t dataOffset;
    std::int32_t pageCount;
    std::uint32_t dataSize;  // as stored
    std::uint32_t compressed;
    std::uint64_t nameIndexOffset;
    std::int32_t nameCount;
    std::uint8_t unused72[4];
};

// One page of the page table: offset from the end of the table, size.
struct EBookPageEntry {
    std::uint32_t offset;
    std::uint32_t size;
};

// One name of a volume's name index (behind the index's tag dword).
struct EBookNameEntry {
    std::uint16_t text[32];  // UTF-16LE, ended by a zero unit when shorter
    std::int32_t page;       // printed page number
};
#pragma pack(pop)

K_STORED_RECORD(EBookHeader, 132);
K_STORED_FIELD(EBookHeader, title, 8);
K_STORED_FIELD(EBookHeader, backgroundOffset, 40);
K_STORED_FIELD(EBookHeader, backCoverOffset, 56);
K_STORED_FIELD(EBookHeader, turnPeriod, 60);
K_STORED_FIELD(EBookHeader, autoTurnAtStart, 68);
K_STORED_FIELD(EBookHeader, rightToLeft, 72);
K_STORED_FIELD(EBookHeader, keepNaturalSize, 76);
K_STORED_FIELD(EBookHeader, designWidth, 80);
K_STORED_FIELD(EBookHeader, pageWidth, 96);
K_STORED_FIELD(EBookHeader, musicCount, 104);
K_STORED_FIELD(EBookHeader, volumeCount, 108);
K_STORED_FIELD(EBookHeader, topMargin, 112);
K_STORED_FIELD(EBookHeader, insetX, 120);
K_STORED_FIELD(EBookHeader, checkValue, 124);
K_STORED_FIELD(EBookHeader, volumeTableOffset, 128);
K_STORED_RECORD(EBookMusicEntry, 44);
K_STORED_FIELD(EBookMusicEntry, extension, 4);
K_STORED_FIELD(EBookMusicEntry, size, 36);
K_STORED_FIELD(EBookMusicEntry, offset, 40);
K_STORED_RECORD(EBookVolume, 76);
K_STORED_FIELD(EBookVolume, name, 4);
K_STORED_FIELD(EBookVolume, pageNumberOffset, 36);
K_STORED_FIELD(EBookVolume, dataOffset, 40);
K_STORED_FIELD(EBookVolume, pageCount, 48);
K_STORED_FIELD(EBookVolume, dataSize, 52);
K_STORED_FIELD(EBookVolume, compressed, 56);
K_STORED_FIELD(EBookVolume, nameIndexOffset, 60);
K_STORED_FIELD(EBookVolume, nameCount, 68);
K_STORED_RECORD(EBookPageEntry, 8);
K_STORED_RECORD(EBookNameEntry, 68);
K_STORED_FIELD(EBookNameEntry, page, 64);

// Where the music entries begin inside the header.
inline constexpr int kBookMusicEntriesOffset = 132;
