/*
 * Finds the book data appended behind the program's own sections, maps parts of it on demand and
 * checks their structure before handing out pointers. One static BookState holds the source file,
 * the data's place in it and the open volume, and most functions work through it. LocateBookData
 * has to succeed before a volume can be opened, and OpenVolume before pages can be fetched or
 * names searched. The header, image and music functions take the caller's KBuffer instead. Volume
 * records point into the header buffer and are kept in the state, so that buffer must stay
 * unchanged while a volume is open.
 */
#include "viewer/EBookData.h"

#include "framework/KArchive.h"
#include "framework/KRegExp.h"
#include "framework/KUniqueHandle.h"
#include "viewer/ViewerSettings.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace {

// zlib's deflate cannot expand more than about 1032 to 1: a stated size beyond
// that for the stream's length is damage, and is refused before allocating it.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Copies instead of casting, because the records in the blobs need not lie on 4-byte boundaries.
std::uint32_t LoadDword(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether [offset, offset + size) lies inside total, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    // The subtraction runs only when offset <= total, so it cannot wrap. Offset 90 and size 20 in
    // 100 fail, since only 10 bytes are left.
    return offset <= total && size <= total - offset;
}

struct BookState {
    HMODULE module = nullptr;  // null: the program itself
    std::string path;          // empty: the program file
    std::uint64_t dataStart = 0;
    std::uint64_t dataSize = 0;
    bool located = false;
    std::uint32_t granularity = 0;
    // The address UnmapViewOfFile needs. viewData is the first byte asked for, which can lie
    // further into the view.
    const void* view = nullptr;
    const std::uint8_t* viewData = nullptr;
    std::uint64_t viewSize = 0;
    // Points into the caller's header buffer; null while no volume is open.
    const EBookVolume* volume = nullptr;
    KBuffer inflated;  // the page data of a compressed volume
    // Points into the mapped view for a plain volume and into inflated for a compressed one, so it
    // ends with whichever of them it uses.
    const std::uint8_t* pages = nullptr;
    std::uint32_t pagesSize = 0;
};

BookState& State() {
    static BookState state;
    return state;
}

// A field filled to its full width has no terminating zero; the width then ends the text.
std::string TerminatedText(const char* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return std::string(field, n);
}

std::string OwnFilePath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return std::string();
        // A result that fills the buffer may have been cut short, so the call is repeated with 256
        // bytes more, 260 and then 516, until there is room to spare.
        if (n < path.size() - 1) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() + 256);
    }
}

// Checks a volume's page data: tag, page table and every page inside it.
bool IsPageDataSound(const std::uint8_t* data, std::uint64_t size, std::int32_t pageCount) {
    if (pageCount <= 0 || size < 4 || LoadDword(data) != kBookPageDataTag) return false;
    // The data is a 4-byte tag, then 8 bytes per page holding offset and size, then the pages.
    // Three pages put the table's end at 28, and page offsets count from there.
    const std::uint64_t tableEnd = 4 + 8 * std::uint64_t(pageCount);
    if (tableEnd > size) return false;
    const std::uint64_t room = size - tableEnd;
    for (std::int32_t i = 0; i < pageCount; ++i) {
        const std::uint8_t* entry = data + 4 + 8 * std::uint64_t(i);
        // GetPageMetafile reads the table without checking it again, so one bad entry must refuse
        // the whole volume.
        if (!Inside(LoadDword(entry), LoadDword(entry + 4), room)) return false;
    }
    return true;
}

}  // namespace

const char* BookBuiltInKey() { return kBookBuiltInKeyText; }

// Drops the open volume first, because its view belongs to the old file. The data must be located
// again afterwards. A null path makes BookFilePath look up the program's own file.
void SetBookSource(HMODULE module, const char* filePath) {
    ReleaseBookData();
    BookState& s = State();
    s.module = module;
    s.path = filePath != nullptr ? filePath : "";
    s.located = false;
    s.dataStart = s.dataSize = 0;
}

HMODULE BookModule() {
    BookState& s = State();
    return s.module != nullptr ? s.module : ::GetModuleHandleA(nullptr);
}

const std::string& BookFilePath() {
    BookState& s = State();
    if (s.path.empty()) s.path = OwnFilePath();
    return s.path;
}

bool LoadResourceData(HMODULE module, const char* type, int id, KBuffer& out) {
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, found);
    // Buffer lengths are int, so a larger size could not be passed on.
    if (data == nullptr || size > 0x7FFFFFFF) return false;
    return out.Set(data, int(size));
}

bool BookResource::Load(int id) {
    // Emptied first, so that a failed load never leaves the previous resource's data behind.
    Free();
    HMODULE module = BookModule();
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), kBookResourceType);
    if (found == nullptr) return false;
    m_handle = ::LoadResource(module, found);
    const void* data = m_handle != nullptr ? ::LockResource(m_handle) : nullptr;
    if (data == nullptr) {
        Free();
        return false;
    }
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = ::SizeofResource(module, found);
    return true;
}

void BookResource::Free() {
    // Resources of a loaded module stay mapped with it; there is nothing to unlock.
    m_handle = nullptr;
    m_data = nullptr;
    m_size = 0;
}

bool DecryptBookHeader(const void* blob, std::uint32_t blobSize, const char* key, KBuffer& out) {
    out.Free();
    if (blob == nullptr || key == nullptr || blobSize > 0x7FFFFFFF) return false;
    // The key is taken as text: its length ends at the first zero byte.
    return ReadProtectedBlockWithKey(blob, int(blobSize), reinterpret_cast<const std::uint8_t*>(key), std::strlen(key),
                                     out);
}

bool HasBookCheckValue(const KBuffer& header) {
    // The length is tested first, since HeaderOf reads the buffer without looking at its size.
    return header.GetLength() >= int(sizeof(EBookHeader)) && HeaderOf(header).checkValue == kBookCheckValue;
}

bool IsBookHeaderSound(const KBuffer& header) {
    if (!HasBookCheckValue(header)) return false;
    const EBookHeader& h = HeaderOf(header);
    const std::uint64_t length = std::uint64_t(header.GetLength());
    // Negative counts have to go before the conversion to unsigned below, which would turn them
    // into huge numbers.
    if (h.musicCount < 0 || h.volumeCount < 0) return false;
    if (!Inside(kBookMusicEntriesOffset, std::uint64_t(h.musicCount) * sizeof(EBookMusicEntry), length)) return false;
    return Inside(h.volumeTableOffset, std::uint64_t(h.volumeCount) * sizeof(EBookVolume), length);
}

// A bare cast: the buffer must hold at least sizeof(EBookHeader) bytes, and the reference is good
// only as long as the buffer's contents.
const EBookHeader& HeaderOf(const KBuffer& header) { return *reinterpret_cast<const EBookHeader*>(header.GetData()); }

std::string BookTitle(const KBuffer& header) {
    if (header.GetLength() < int(sizeof(EBookHeader))) return std::string();
    return TerminatedText(HeaderOf(header).title, sizeof HeaderOf(header).title);
}

int VolumeRecordCount(const KBuffer& header) { return IsBookHeaderSound(header) ? HeaderOf(header).volumeCount : 0; }

// Null for an index out of range or a header that is not sound. The pointer leads into the header
// buffer.
const EBookVolume* VolumeRecord(const KBuffer& header, int index) {
    if (index < 0 || index >= VolumeRecordCount(header)) return nullptr;
    return reinterpret_cast<const EBookVolume*>(header.GetData() + HeaderOf(header).volumeTableOffset) + index;
}

bool IsListedVolume(const EBookVolume& volume) { return volume.tag == kBookVolumeTag; }

std::string VolumeName(const EBookVolume& volume) { return TerminatedText(volume.name, sizeof volume.name); }

// The blob is a 4-byte uncompressed size followed by a zlib stream. On failure out is left empty.
bool DecodeSizedZlib(const void* blob, std::uint32_t blobSize, KBuffer& out) {
    out.Free();
    if (blob == nullptr || blobSize < 4) return false;
    const auto* p = static_cast<const std::uint8_t*>(blob);
    const std::uint32_t stated = LoadDword(p);
    const std::uint64_t streamLength = blobSize - 4;
    // A stream of 100 bytes may state at most 100 * 1032 + 64 = 103264 bytes. The int limit comes
    // from KBuffer.
    if (stated > 0x7FFFFFFF || stated > streamLength * kMaxInflateRatio + 64) return false;
    if (!out.Reserve(int(stated), true)) return false;
    uLongf length = stated;
    const int result = ::uncompress(out.GetData(), &length, p + 4, uLong(streamLength));
    // uncompress takes length as the room available and returns the bytes written. More data than
    // stated is an error there; less is accepted, and the buffer is cut to it.
    if (result != Z_OK || !out.SetLength(int(length))) {
        out.Free();
        return false;
    }
    return true;
}

// A resource of exactly 8 bytes holds the size of the appended data; the start follows from that
// and the file's length.
bool LocateBookData() {
    BookState& s = State();
    s.located = false;
    BookResource size;
    if (!size.Load(kBookDataSize) || size.Size() != 8) return false;
    std::uint64_t stored;
    std::memcpy(&stored, size.Data(), sizeof stored);
    return LocateBookDataOfSize(stored);
}

namespace {

// True only when all the bytes were read; a short read at the end of the file counts as failure.
bool ReadAt(HANDLE file, std::uint64_t offset, void* out, DWORD size) {
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    DWORD got = 0;
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::ReadFile(file, out, size, &got, nullptr) &&
           got == size;
}

}  // namespace

// Walks the PE headers to find where the program's own bytes end in the file. The result is the
// furthest end of a section's raw data, or the end of the section table if that lies further on.
bool ProgramSectionsEnd(HANDLE file, std::uint64_t* end) {
    *end = 0;
    LARGE_INTEGER fileSize;
    if (!::GetFileSizeEx(file, &fileSize)) return false;
    const std::uint64_t length = std::uint64_t(fileSize.QuadPart);
    IMAGE_DOS_HEADER dos;
    if (length < sizeof dos || !ReadAt(file, 0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
    const std::uint64_t headers = std::uint32_t(dos.e_lfanew);
    DWORD signature;
    IMAGE_FILE_HEADER coff;
    if (!Inside(headers, sizeof signature + sizeof coff, length) ||
        !ReadAt(file, headers, &signature, sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
        !ReadAt(file, headers + sizeof signature, &coff, sizeof coff)) {
        return false;
    }
    // The optional header differs in size between 32-bit and 64-bit images, so the section table
    // is found through SizeOfOptionalHeader.
    const std::uint64_t table = headers + sizeof signature + sizeof coff + coff.SizeOfOptionalHeader;
    const std::uint64_t tableSize = std::uint64_t(coff.NumberOfSections) * sizeof(IMAGE_SECTION_HEADER);
    if (!Inside(table, tableSize, length)) return false;
    std::uint64_t furthest = table + tableSize;
    for (WORD i = 0; i < coff.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(file, table + std::uint64_t(i) * sizeof section, &section, sizeof section)) return false;
        if (section.SizeOfRawData == 0) continue;  // no bytes in the file
        // Added in 64 bits, as two DWORDs could wrap to a small end.
        const std::uint64_t sectionEnd = std::uint64_t(section.PointerToRawData) + section.SizeOfRawData;
        if (sectionEnd > furthest) furthest = sectionEnd;
    }
    *end = furthest;
    return true;
}

bool LocateBookDataOfSize(std::uint64_t stored) {
    BookState& s = State();
    s.located = false;
    KFileHandle file(::CreateFileA(BookFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    LARGE_INTEGER fileSize;
    // A size larger than the file is refused here, before the subtractions below could wrap.
    if (!::GetFileSizeEx(file.Get(), &fileSize) || stored > std::uint64_t(fileSize.QuadPart)) return false;
    // Data said to start inside the program's own sections is a lie about its size.
    std::uint64_t sectionsEnd;
    if (!ProgramSectionsEnd(file.Get(), &sectionsEnd) || std::uint64_t(fileSize.QuadPart) - stored < sectionsEnd) {
        return false;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    // MapViewOfFile accepts only file offsets that are multiples of this value; MapBookData rounds
    // down to it.
    s.granularity = info.dwAllocationGranularity != 0 ? info.dwAllocationGranularity : 65536;
    s.dataSize = stored;
    // The data runs to the end of the file: 300000 bytes in a file of 1000000 start at 700000.
    s.dataStart = std::uint64_t(fileSize.QuadPart) - stored;
    s.located = true;
    return true;
}

std::uint64_t BookDataSize() { return State().located ? State().dataSize : 0; }

// The offset counts from the start of the book data. The return value is what the caller must give
// to UnmapViewOfFile; *data is the byte asked for. An empty range or data not yet located gives
// null for both.
const void* MapBookData(std::uint64_t offset, std::uint64_t size, const std::uint8_t** data) {
    *data = nullptr;
    BookState& s = State();
    if (!s.located || size == 0 || !Inside(offset, size, s.dataSize)) return nullptr;
    HANDLE mapping;
    {
        KFileHandle file(::CreateFileA(BookFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) return nullptr;
        // The mapping keeps the file open by itself, so the file handle can close with this block.
        // In the same way the view outlives the mapping handle closed below.
        mapping = ::CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
    }
    if (mapping == nullptr) return nullptr;
    const std::uint64_t position = s.dataStart + offset;
    // Position 700000 with granularity 65536 gives base 655360 and delta 44640; the view is made
    // longer by delta so that it still covers the whole range.
    const std::uint64_t delta = position % s.granularity;
    const std::uint64_t base = position - delta;
    const std::uint64_t length = size + delta;
    void* view = nullptr;
    // In a 32-bit build a length may not fit SIZE_T and would be cut by the cast.
    if (length <= SIZE_MAX) {
        view = ::MapViewOfFile(mapping, FILE_MAP_READ, DWORD(base >> 32), DWORD(base & 0xFFFFFFFFu), SIZE_T(length));
    }
    ::CloseHandle(mapping);
    if (view == nullptr) return nullptr;
    *data = static_cast<const std::uint8_t*>(view) + delta;
    return view;
}

bool MapCurrentVolumeData(std::uint64_t offset, std::uint64_t size) {
    BookState& s = State();
    if (s.view != nullptr) ::UnmapViewOfFile(s.view);
    s.view = MapBookData(offset, size, &s.viewData);
    s.viewSize = s.view != nullptr ? size : 0;
    return s.view != nullptr;
}

bool OpenVolume(const EBookVolume* volume) {
    BookState& s = State();
    if (volume == nullptr) return false;
    // Compared by address: the same record means its data is already in place.
    if (volume == s.volume) return true;
    if (!IsListedVolume(*volume) || volume->pageCount <= 0) return false;
    // The new view and data are made aside, so that a failure keeps the current volume.
    const std::uint8_t* data = nullptr;
    const void* view = MapBookData(volume->dataOffset, volume->dataSize, &data);
    if (view == nullptr) return false;
    KBuffer inflated;
    const std::uint8_t* pages = data;
    std::uint64_t pagesSize = volume->dataSize;
    if (volume->compressed != 0) {
        if (!DecodeSizedZlib(data, volume->dataSize, inflated)) {
            ::UnmapViewOfFile(view);
            return false;
        }
        pages = inflated.GetData();
        pagesSize = std::uint64_t(inflated.GetLength());
    }
    // The last test that can fail. Below it the old view is let go and the state is replaced as a
    // whole.
    if (!IsPageDataSound(pages, pagesSize, volume->pageCount)) {
        ::UnmapViewOfFile(view);
        return false;
    }
    if (s.view != nullptr) ::UnmapViewOfFile(s.view);
    s.view = view;
    s.viewData = data;
    s.viewSize = volume->dataSize;
    s.inflated = inflated;
    // Has to come from the state's own buffer, since the local one is gone when this function
    // returns.
    s.pages = volume->compressed != 0 ? s.inflated.GetData() : data;
    s.pagesSize = std::uint32_t(pagesSize);
    s.volume = volume;
    return true;
}

const EBookVolume* CurrentVolume() { return State().volume; }

bool GetPageMetafile(int index, const std::uint8_t** bytes, std::uint32_t* size) {
    *bytes = nullptr;
    *size = 0;
    BookState& s = State();
    if (s.volume == nullptr || index < 0 || index >= s.volume->pageCount) return false;
    // The entry was checked by OpenVolume. With 3 pages and an entry offset of 100 the page starts
    // at 4 + 24 + 100 = 128. The pointer ends with the volume's data, so callers must not keep it
    // past another OpenVolume or ReleaseBookData.
    const std::uint8_t* entry = s.pages + 4 + 8 * std::uint64_t(index);
    *bytes = s.pages + 4 + 8 * std::uint64_t(s.volume->pageCount) + LoadDword(entry);
    *size = LoadDword(entry + 4);
    return true;
}

// The source and the located range are kept, so a volume can be opened again without locating the
// data first.
void ReleaseBookData() {
    BookState& s = State();
    if (s.view != nullptr) ::UnmapViewOfFile(s.view);
    s.view = nullptr;
    s.viewData = nullptr;
    s.viewSize = 0;
    s.volume = nullptr;
    s.inflated.Free();
    s.pages = nullptr;
    s.pagesSize = 0;
}

// kFailed means the index could not be used: no volume, no names, no view or a wrong tag.
// kNotFound means it was readable but nothing matched, which includes an empty name. The index is
// mapped only for the length of the call.
NameSearch SearchNameIndex(const char* name, int start, int* position) {
    *position = -1;
    const EBookVolume* volume = CurrentVolume();
    if (volume == nullptr || volume->nameCount <= 0) return NameSearch::kFailed;
    const std::uint64_t size = std::uint64_t(volume->nameCount) * sizeof(EBookNameEntry) + 4;
    const std::uint8_t* data = nullptr;
    const void* view = MapBookData(volume->nameIndexOffset, size, &data);
    if (view == nullptr) return NameSearch::kFailed;
    NameSearch result = NameSearch::kFailed;
    if (LoadDword(data) == kBookNameIndexTag) {
        result = NameSearch::kNotFound;
        // The typed name is text to find, never pattern syntax.
        const int units = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
        std::wstring wide(units > 0 ? size_t(units) : 1, L'\0');
        if (units > 0) ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), units);
        // The converted length counts the terminating zero, which must not become part of the
        // pattern.
        wide.resize(std::wcslen(wide.c_str()));
        KRegExp pattern;
        // The name must fill the space between two @ signs, apart from a run of G or Z after it:
        // Li finds @Li@ and @LiG@ but not @Lin@.
        if (!wide.empty() && pattern.Compile((L"@" + KRegExp::Escape(wide.c_str()) + L"[GZ]*@").c_str())) {
            for (std::int32_t i = 0; i < volume->nameCount; ++i) {
                EBookNameEntry entry;
                std::memcpy(&entry, data + 4 + sizeof entry * std::uint64_t(i), sizeof entry);
                // start itself is excluded. The first match in index order is taken, so the order
                // of the entries decides between several.
                if (entry.page <= start) continue;
                wchar_t text[33];
                for (int k = 0; k < 32; ++k) text[k] = wchar_t(entry.text[k]);
                // The 32 characters of an entry may have no terminator of their own.
                text[32] = 0;
                if (!pattern.Search(text, 0)) continue;
                // Page 11 with offset 4 gives 15, brought down to the even position 14, the same
                // rule as a jump to a typed page.
                const std::int64_t at = std::int64_t(entry.page) + volume->pageNumberOffset;
                *position = int(at % 2 != 0 ? at - 1 : at);
                result = NameSearch::kFound;
                break;
            }
        }
    }
    ::UnmapViewOfFile(view);
    return result;
}

bool GetImageRecord(const KBuffer& images, std::uint32_t offset, const std::uint8_t** bytes, std::uint32_t* size) {
    *bytes = nullptr;
    *size = 0;
    const std::uint64_t length = std::uint64_t(images.GetLength());
    // The tag and the size must fit before they are read; only then can the stated size be tested
    // against the rest of the blob.
    if (!Inside(offset, 8, length)) return false;
    const std::uint8_t* record = images.GetData() + offset;
    const std::uint32_t recordSize = LoadDword(record + 4);
    if (LoadDword(record) != kBookImageTag || !Inside(std::uint64_t(offset) + 8, recordSize, length)) return false;
    *bytes = record + 8;
    *size = recordSize;
    return true;
}

bool IsImageBlobSound(const KBuffer& images, const EBookHeader& header) {
    // The back cover has to stay last in this list: the test after the loop uses the size that the
    // final pass left behind.
    const std::uint32_t offsets[] = {header.backgroundOffset, header.frontCoverOffset, header.insideFrontOffset,
                                     header.insideBackOffset, header.backCoverOffset};
    const std::uint8_t* bytes;
    std::uint32_t size;
    for (std::uint32_t offset : offsets) {
        if (!GetImageRecord(images, offset, &bytes, &size)) return false;
    }
    // The back cover's record is the last one: it ends the blob.
    return std::uint64_t(header.backCoverOffset) + 8 + size == std::uint64_t(images.GetLength());
}

const EBookMusicEntry* MusicEntry(const KBuffer& header, int index) {
    if (!IsBookHeaderSound(header) || index < 0 || index >= HeaderOf(header).musicCount) return nullptr;
    return reinterpret_cast<const EBookMusicEntry*>(header.GetData() + kBookMusicEntriesOffset) + index;
}

bool GetMusicRecord(const KBuffer& music, const EBookMusicEntry& entry, const std::uint8_t** bytes,
                    std::uint32_t* size) {
    *bytes = nullptr;
    *size = 0;
    if (entry.tag != kBookCheckValue) return false;
    // The stated size leaves out the 4-byte tag before the data, hence the 4 added here and
    // skipped below.
    if (!Inside(entry.offset, std::uint64_t(entry.size) + 4, std::uint64_t(music.GetLength()))) return false;
    if (LoadDword(music.GetData() + entry.offset) != kBookMusicTag) return false;
    *bytes = music.GetData() + entry.offset + 4;
    *size = entry.size;
    return true;
}
