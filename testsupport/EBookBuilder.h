#pragma once
// Electronic books for tests: pages recorded as enhanced metafiles through GDI,
// packed the way Folivue reads them (resources "LFDZP" 0 to 4 and the page data
// appended to a copy of Folivue.exe). No program writes books; this builder is
// only the tests' own writer, from the stored form in viewer/EBookFormat.h.
//
// Built in the ANSI configuration (it links framework_ansi for the key-protected
// block), like Folivue and its libraries.
#include "testsupport/EmfPages.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct EBookNameSpec {
    std::wstring text;  // as stored: "@name@", up to 32 units
    std::int32_t page;  // printed page number
};

struct EBookVolumeSpec {
    std::string name;  // ANSI (code page 936) bytes
    std::int32_t pageNumberOffset = 0;
    bool compressed = false;
    std::vector<std::string> pages;  // EMF bytes of each page
    std::vector<EBookNameSpec> names;
    std::uint32_t tag = 0;  // 0: the volume tag; anything else makes the record unlisted
};

struct EBookMusicSpec {
    std::string extension;  // "mp3", "wav", ...
    std::string bytes;
};

struct EBookSpec {
    std::string title = "\xB2\xE2\xCA\xD4\xD7\xDA\xC6\xD7";  // 测试宗谱 in code page 936
    std::string password;                                    // empty: resource 0 under the built-in key
    std::vector<EBookVolumeSpec> volumes;
    std::vector<EBookMusicSpec> music;
    std::vector<std::string> pictures;  // five picture files; empty: five small BMPs
    std::int32_t pageWidth = 400;
    std::int32_t pageHeight = 560;
    std::int32_t turnPeriod = 10;
    std::int32_t autoTurnDelay = 5000;
    std::int32_t autoTurnAtStart = 0;
    std::int32_t rightToLeft = 1;
    std::int32_t keepNaturalSize = 0;  // the layout mode
    std::int32_t designWidth = 1024;
    std::int32_t designHeight = 768;
};

// A packed book: the "LFDZP" resources by id and the bytes appended to the
// program file. Offsets inside 'appended' count from its first byte.
struct EBookImage {
    std::map<int, std::string> resources;
    std::string appended;
    std::string plainHeader;  // the header bytes before enciphering (for tests of the cipher)
};

// The bytes of every part, as the stored form lays them out.
EBookImage BuildEBook(const EBookSpec& spec);
// A sized zlib blob: u32 uncompressed size, then one zlib stream.
std::string MakeSizedZlib(const std::string& bytes);
// The header blob of resource 0 or 1: the key-protected block of the header
// under the key text's bytes.
std::string SealHeader(const std::string& header, const std::string& key);

// Copies the viewer program to target, adds the resources and appends the page
// data. False when any step fails.
bool WriteEBookProgram(const std::wstring& viewerExe, const std::wstring& target, const EBookImage& image);
// The built Folivue.exe of this build tree.
std::wstring FolivueExePath();

}  // namespace testsupport
