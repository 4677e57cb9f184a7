#pragma once
// A bounded reader of a module's import directory, for the import-table
// hooks: every header, descriptor, library name, thunk array and import name
// it reads lies inside the image as its own headers describe it (and inside
// the size the caller gives); anything else is refused, never read.
#include "framework/KWin32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SkinImportSlot {
    std::uint32_t slotRva = 0;  // where the bound address lies (the import address table)
    std::uint16_t ordinal = 0;  // imported by ordinal when byOrdinal
    bool byOrdinal = false;
    std::string name;  // imported by name otherwise
};

struct SkinImportModule {
    std::string name;  // the library's name as the image gives it
    std::vector<SkinImportSlot> slots;
};

struct SkinImportTable {
    bool pe32Plus = false;  // slots of 8 bytes, else 4
    std::uint32_t sizeOfImage = 0;
    std::vector<SkinImportModule> modules;
};

// Reads the import directory of an image laid out as mapped (an RVA is an
// offset from base) within size bytes. False when the headers are not a
// PE image's or the directory is not inside the image; a descriptor, name
// or thunk array that leaves the image ends the reading there.
bool ReadImportTable(const void* base, std::size_t size, SkinImportTable& table);

// Windows 9x's stub of a system function shared between processes: a PUSH
// (0x68) at an address above the highest application address. A function of
// the bytes and addresses given, so that 32-bit values can be tested anywhere.
bool IsWindows9xSharedStub(const std::uint8_t* code, std::uint64_t address, std::uint64_t highestApplicationAddress);
