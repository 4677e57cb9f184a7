#pragma once
// Reading the electronic book that travels inside Folivue.exe: its resources,
// the deciphering and checking of the header, sized zlib blobs, the memory
// mapping of the page data appended to the program file, the current volume and
// its pages, the name index, the pictures and the music files.
//
// Everything read from the book is checked against the bytes that hold it
// before use (offsets, sizes and counts, in 64-bit arithmetic): a damaged book
// is refused, never read out of bounds. Failures are results; the messages
// belong to the callers.
//
// Process-wide state (one book per process): the module and file that hold the
// book, the start and size of the appended data, the current view of it, the
// current volume and its page data.
#include "framework/KBuffer.h"
#include "framework/KWin32.h"
#include "viewer/EBookFormat.h"

#include <cstdint>
#include <string>

// The book's own key text (books without an access password), a build setting.
const char* BookBuiltInKey();

// --- Resources ------------------------------------------------------------

// The module whose "LFDZP" resources are read and the file whose appended data
// is mapped: the program itself unless a caller (a test) names another. A
// module given here stays the caller's.
void SetBookSource(HMODULE module, const char* filePath);
HMODULE BookModule();
const std::string& BookFilePath();

// Copies one resource of the module into the buffer; false when it is missing
// or the buffer cannot grow.
bool LoadResourceData(HMODULE module, const char* type, int id, KBuffer& out);

// One "LFDZP" resource of the book's module, used in place without copying.
class BookResource {
public:
    BookResource() = default;
    ~BookResource() { Free(); }
    BookResource(const BookResource&) = delete;
    BookResource& operator=(const BookResource&) = delete;
    bool Load(int id);
    void Free();
    const std::uint8_t* Data() const { return m_data; }
    std::uint32_t Size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint32_t m_size = 0;
    HGLOBAL m_handle = nullptr;
};

// --- The header -----------------------------------------------------------

// Deciphers a header blob (the framework's key-protected block) under the key
// text's bytes, already in the ANSI code page. True with exactly the L header
// bytes in out; false with out emptied for a blob that is not L + 16 bytes, an
// empty key or a checksum that does not match.
bool DecryptBookHeader(const void* blob, std::uint32_t blobSize, const char* key, KBuffer& out);
// True when the deciphered bytes carry the check value: the key was right.
bool HasBookCheckValue(const KBuffer& header);
// True when the header's records lie inside it: the fixed part, the music
// entries and the volume table (counts not negative). A header that carries
// the check value but fails this is damaged.
bool IsBookHeaderSound(const KBuffer& header);
const EBookHeader& HeaderOf(const KBuffer& header);
// The book title (header offset 8) as a terminated ANSI text.
std::string BookTitle(const KBuffer& header);

// The volume records in table order (also those with another tag); null past
// the end. The header must be sound.
const EBookVolume* VolumeRecord(const KBuffer& header, int index);
int VolumeRecordCount(const KBuffer& header);
bool IsListedVolume(const EBookVolume& volume);
// The volume's name as a terminated ANSI text.
std::string VolumeName(const EBookVolume& volume);

// --- Sized zlib blobs -----------------------------------------------------

// u32 uncompressed size, then one zlib stream. True with the inflated bytes in
// out; false (out emptied) for a missing or short blob, a stream that does not
// inflate into the stated size, or a size that no stream of this length can
// reach.
bool DecodeSizedZlib(const void* blob, std::uint32_t blobSize, KBuffer& out);

// --- The appended data ----------------------------------------------------

// Resource 4 must be exactly 8 bytes and name no more than the file holds; the
// start of the appended data is the file size less that size, and must lie at or
// after the end of the program image's last section. Also takes the allocation
// granularity.
bool LocateBookData();
// The same for a stated size of the appended data (the value of resource 4).
bool LocateBookDataOfSize(std::uint64_t storedSize);
std::uint64_t BookDataSize();
// The end in the file of the program image's sections (the furthest raw data of
// any section, and at least the end of the section table), read with every
// offset checked against the file's size; false for a file that is no program
// image or whose headers run past its end.
bool ProgramSectionsEnd(HANDLE file, std::uint64_t* end);

// Maps size bytes at offset of the appended data read-only. Returns the view
// (for UnmapViewOfFile) and puts the address of the bytes in data; null when
// the range is empty, lies outside the appended data or cannot be mapped.
const void* MapBookData(std::uint64_t offset, std::uint64_t size, const std::uint8_t** data);
// Replaces the current view by a new one of the range.
bool MapCurrentVolumeData(std::uint64_t offset, std::uint64_t size);

// --- Volumes and pages ----------------------------------------------------

// Makes the volume current: maps its page data, inflates it when compressed,
// and checks the tag and every page of the page table against the data. A
// volume that fails leaves the previous one current and readable.
bool OpenVolume(const EBookVolume* volume);
const EBookVolume* CurrentVolume();
// The bytes of page index (0-based) of the current volume; false past the
// page count or without a volume.
bool GetPageMetafile(int index, const std::uint8_t** bytes, std::uint32_t* size);
// Unmaps the current view and forgets the current volume and its data.
void ReleaseBookData();

// --- Name index -----------------------------------------------------------

enum class NameSearch { kFailed, kNotFound, kFound };
// Finds a name (ANSI text) in the current volume's name index: the first
// entry with a printed page number above start whose text holds "@", the
// name, a run of G and Z, and "@". On kFound, position is the page's position
// in the volume (page + page-number offset, less 1 when odd). kFailed when the
// index cannot be mapped, is empty or carries another tag.
NameSearch SearchNameIndex(const char* name, int start, int* position);

// --- Pictures and music ---------------------------------------------------

// True when the inflated image blob holds the five picture records exactly as
// the header's offsets place them, the back cover's record ending the blob.
bool IsImageBlobSound(const KBuffer& images, const EBookHeader& header);
// The picture file of one record (at a header offset); false when it does not
// lie inside the blob or lacks its tag.
bool GetImageRecord(const KBuffer& images, std::uint32_t offset, const std::uint8_t** bytes, std::uint32_t* size);
// The music entry i of the header, or null past the count.
const EBookMusicEntry* MusicEntry(const KBuffer& header, int index);
// The music file of an entry: false when the entry has another tag, does not
// lie inside the inflated music blob or its record lacks the tag.
bool GetMusicRecord(const KBuffer& music, const EBookMusicEntry& entry, const std::uint8_t** bytes,
                    std::uint32_t* size);
