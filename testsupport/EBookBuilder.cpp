/*
 * Builds an e-book in memory from a spec, then writes it out as a copy of the viewer program.
 * Pictures and music become compressed resources, and volumes go into a block appended to the
 * executable. The header is made last because it holds the offsets and counts gathered on the way.
 * When writing, the resources go in before the append, since updating them rewrites the executable
 * and the appended block has to be its tail.
 */
#include "testsupport/EBookBuilder.h"

#include "framework/KArchive.h"
#include "framework/KBuffer.h"
#include "viewer/EBookFormat.h"
#include "viewer/ViewerSettings.h"

#include <zlib.h>

#include <cstring>

namespace testsupport {
namespace {

// Copies the object's raw memory, padding included, so T must be trivially copyable and hold no
// pointers.
template <class T>
void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Leaves the field zero-terminated and zero-filled: with a width of 8, a ten-character text keeps
// its first 7 characters and a zero.
void CopyText(char* field, size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), text.size() < width ? text.size() : width - 1);
}

}  // namespace

// The result is a four-byte uncompressed size followed by the zlib stream.
std::string MakeSizedZlib(const std::string& bytes) {
    // The worst-case size, which compress2 replaces with the real one; the resize below then cuts
    // off the unused tail.
    uLongf length = compressBound(uLong(bytes.size()));
    std::string out(4 + length, '\0');
    const std::uint32_t size = std::uint32_t(bytes.size());
    std::memcpy(out.data(), &size, 4);
    compress2(reinterpret_cast<Bytef*>(out.data() + 4), &length, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), Z_BEST_COMPRESSION);
    out.resize(4 + length);
    return out;
}

// The key's bytes are passed as they are, with their length. An empty result means that the block
// could not be written.
std::string SealHeader(const std::string& header, const std::string& key) {
    KBuffer block;
    if (!WriteProtectedBlockWithKey(header.data(), int(header.size()),
                                    reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), block)) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(block.GetData()), size_t(block.GetLength()));
}

EBookImage BuildEBook(const EBookSpec& spec) {
    EBookImage image;

    // The pictures: background, front cover, inside front, inside back, back cover.
    std::vector<std::string> pictures = spec.pictures;
    static const COLORREF kColours[] = {RGB(200, 190, 160), RGB(120, 20, 20), RGB(240, 230, 200), RGB(240, 230, 200),
                                        RGB(120, 20, 20)};
    // Only missing pictures are generated: a spec with two gets slots 2, 3 and 4 filled. Pictures
    // past the fifth are not packed.
    for (size_t i = pictures.size(); i < 5; ++i) pictures.push_back(MakeBmpFile(8, 12, kColours[i]));
    std::string images;
    std::uint32_t imageOffsets[5];
    for (int i = 0; i < 5; ++i) {
        // Offsets count within the uncompressed block and point at the picture's tag, not at its
        // first byte. Each picture therefore moves the next offset on by the tag, a four-byte size
        // and its own length.
        imageOffsets[i] = std::uint32_t(images.size());
        Put(images, kBookImageTag);
        Put(images, std::uint32_t(pictures[size_t(i)].size()));
        images += pictures[size_t(i)];
    }
    image.resources[kBookImages] = MakeSizedZlib(images);

    // The music files.
    std::string music;
    std::vector<EBookMusicEntry> musicEntries;
    for (const EBookMusicSpec& m : spec.music) {
        EBookMusicEntry entry{};
        entry.tag = kBookCheckValue;
        CopyText(entry.extension, sizeof entry.extension, m.extension);
        entry.size = std::uint32_t(m.bytes.size());
        // The offset points at the tag before the music bytes, while the size above counts the
        // bytes alone.
        entry.offset = std::uint32_t(music.size());
        Put(music, kBookMusicTag);
        music += m.bytes;
        musicEntries.push_back(entry);
    }
    // A book without music gets no music resource at all.
    if (!musicEntries.empty()) image.resources[kBookMusic] = MakeSizedZlib(music);

    // The appended data: each volume's page data, then its name index.
    std::vector<EBookVolume> volumes;
    for (const EBookVolumeSpec& v : spec.volumes) {
        EBookVolume record{};
        // A nonzero tag in the spec replaces the usual one, so a test can store a volume with a
        // different tag.
        record.tag = v.tag != 0 ? v.tag : kBookVolumeTag;
        CopyText(record.name, sizeof record.name, v.name);
        record.pageNumberOffset = v.pageNumberOffset;
        record.pageCount = std::int32_t(v.pages.size());
        std::string pages;
        Put(pages, kBookPageDataTag);
        // Page offsets start at the first page's bytes, after the tag and the entry table. Pages
        // of 10, 20 and 5 bytes get offsets 0, 10 and 30.
        std::uint32_t offset = 0;
        for (const std::string& page : v.pages) {
            Put(pages, EBookPageEntry{offset, std::uint32_t(page.size())});
            offset += std::uint32_t(page.size());
        }
        for (const std::string& page : v.pages) pages += page;
        const std::string stored = v.compressed ? MakeSizedZlib(pages) : pages;
        // Offsets count from the start of the appended block, not of the finished executable,
        // whose length is not known here. The size is the stored one, so for a compressed volume
        // it includes the four-byte prefix.
        record.dataOffset = image.appended.size();
        record.dataSize = std::uint32_t(stored.size());
        record.compressed = v.compressed ? 1 : 0;
        image.appended += stored;
        // Read only after the page data has been appended, so it points at the name index tag that
        // follows.
        record.nameIndexOffset = image.appended.size();
        record.nameCount = std::int32_t(v.names.size());
        Put(image.appended, kBookNameIndexTag);
        for (const EBookNameSpec& n : v.names) {
            EBookNameEntry entry{};
            // Names are cut at 32 characters; the rest of a shorter one stays zero from the
            // entry's initialisation.
            for (size_t k = 0; k < n.text.size() && k < 32; ++k) entry.text[k] = std::uint16_t(n.text[k]);
            entry.page = n.page;
            Put(image.appended, entry);
        }
        volumes.push_back(record);
    }
    // Taken after the last volume, so it covers all page data and name indexes.
    const std::uint64_t appendedSize = image.appended.size();
    image.resources[kBookDataSize] = std::string(reinterpret_cast<const char*>(&appendedSize), 8);

    // The header: the fixed part, the music entries, the volume table.
    EBookHeader header{};
    CopyText(header.title, sizeof header.title, spec.title);
    header.backgroundOffset = imageOffsets[0];
    header.frontCoverOffset = imageOffsets[1];
    header.insideFrontOffset = imageOffsets[2];
    header.insideBackOffset = imageOffsets[3];
    header.backCoverOffset = imageOffsets[4];
    header.turnPeriod = spec.turnPeriod;
    header.autoTurnDelay = spec.autoTurnDelay;
    header.autoTurnAtStart = spec.autoTurnAtStart;
    header.rightToLeft = spec.rightToLeft;
    header.keepNaturalSize = spec.keepNaturalSize;
    header.designWidth = spec.designWidth;
    header.designHeight = spec.designHeight;
    header.pageWidth = spec.pageWidth;
    header.pageHeight = spec.pageHeight;
    header.musicCount = std::int32_t(musicEntries.size());
    header.volumeCount = std::int32_t(volumes.size());
    header.topMargin = header.bottomMargin = 40;
    header.leftMargin = header.rightMargin = 60;
    header.insetX = header.insetY = 12;
    header.checkValue = kBookCheckValue;
    // Must match the order of the writes below: with two music entries the volume table starts at
    // the header's size plus two entry sizes.
    header.volumeTableOffset = std::uint32_t(sizeof header + sizeof(EBookMusicEntry) * musicEntries.size());
    Put(image.plainHeader, header);
    for (const EBookMusicEntry& e : musicEntries) Put(image.plainHeader, e);
    for (const EBookVolume& v : volumes) Put(image.plainHeader, v);
    // The header goes under one of two resource ids, depending on whether it is sealed with the
    // built-in key or the password.
    if (spec.password.empty()) {
        image.resources[kBookHeaderPlain] = SealHeader(image.plainHeader, kBookBuiltInKeyText);
    } else {
        image.resources[kBookHeaderPassword] = SealHeader(image.plainHeader, spec.password);
    }
    return image;
}

// Overwrites an existing target. A failure after the copy returns false and leaves the target on
// disk.
bool WriteEBookProgram(const std::wstring& viewerExe, const std::wstring& target, const EBookImage& image) {
    if (!::CopyFileW(viewerExe.c_str(), target.c_str(), FALSE)) return false;
    if (!image.resources.empty()) {
        HANDLE update = ::BeginUpdateResourceW(target.c_str(), FALSE);
        if (update == nullptr) return false;
        bool ok = true;
        for (const auto& [id, bytes] : image.resources) {
            // After the first failure the remaining resources are skipped.
            ok = ok &&
                 ::UpdateResourceW(update, L"LFDZP", MAKEINTRESOURCEW(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                   const_cast<char*>(bytes.data()), DWORD(bytes.size()));
        }
        // Called even after a failure, because it also closes the update handle; a true second
        // argument then discards the changes.
        if (!::EndUpdateResourceW(update, !ok) || !ok) return false;
    }
    // Append access alone makes the write land at the end of the file, with no seek needed.
    HANDLE file =
        ::CreateFileW(target.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // An empty block counts as success without a write; otherwise a short write is a failure.
    const bool ok = image.appended.empty() ||
                    (::WriteFile(file, image.appended.data(), DWORD(image.appended.size()), &written, nullptr) &&
                     written == image.appended.size());
    ::CloseHandle(file);
    return ok;
}

std::wstring FolivueExePath() { return KINLOOM_FOLIVUE_EXE; }

}  // namespace testsupport
