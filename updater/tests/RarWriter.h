#pragma once
// Small RAR archives for the tests, written from the published RAR 2.x-4.x
// block format: the marker block, the main archive header, one file header
// per entry with its data stored (method 0x30), and the end-of-archive block.
// Every header carries the low 16 bits of the CRC-32 of its bytes after the
// CRC field; every file its CRC-32.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace updatertest {

struct RarEntry {
    std::string name;  // "\" between folders
    std::string data;
    bool folder = false;
};

inline std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The header's bytes after its CRC field; the CRC is put in front.
inline std::string WithHeaderCrc(const std::string& body) {
    std::string block;
    Put16(block, Crc32(body) & 0xFFFF);
    return block + body;
}

inline std::string MakeStoredRar(const std::vector<RarEntry>& entries) {
    std::string archive("Rar!\x1A\x07\x00", 7);
    std::string main;
    main += '\x73';
    Put16(main, 0);   // flags
    Put16(main, 13);  // header size
    Put16(main, 0);
    Put32(main, 0);
    archive += WithHeaderCrc(main);
    for (const RarEntry& e : entries) {
        const std::string data = e.folder ? std::string() : e.data;
        std::string h;
        h += '\x74';
        Put16(h, 0x8000u | (e.folder ? 0x00E0u : 0u));
        Put16(h, static_cast<std::uint32_t>(32 + e.name.size()));
        Put32(h, static_cast<std::uint32_t>(data.size()));  // packed = unpacked: stored
        Put32(h, static_cast<std::uint32_t>(data.size()));
        h += '\x02';  // host: Win32
        Put32(h, e.folder ? 0 : Crc32(data));
        Put32(h, 0x5A210000u);  // 2025-01-01 00:00 as a DOS date and time
        h += '\x14';            // version 2.0 needed to unpack
        h += '\x30';            // stored
        Put16(h, static_cast<std::uint32_t>(e.name.size()));
        Put32(h, e.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
        h += e.name;
        archive += WithHeaderCrc(h) + data;
    }
    archive += std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7);
    return archive;
}

}  // namespace updatertest
