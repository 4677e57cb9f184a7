/*
 * Builds books in memory, attaches them to program files and checks that the reader returns the
 * exact bytes or refuses the book. A book has a sealed header and compressed blobs as resources,
 * and volume data appended after the program's sections. Reading follows one order: set the book
 * source, locate the appended data, decipher and check the header, open a volume from one of its
 * records, then read pages or search names. Source, located data and open volume are shared by the
 * whole process, so tests set and release them in turn. Two tests apply random damage from fixed
 * seeds.
 */
#include "viewer/EBookData.h"

#include "testsupport/EBookBuilder.h"
#include "testsupport/TestFiles.h"
#include "viewer/tests/BookProgram.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps the page reads of the mutation test from being optimised away.
volatile std::uint64_t g_sink = 0;

using testsupport::BuildEBook;
using testsupport::EBookImage;
using testsupport::EBookSpec;
using testsupport::EBookVolumeSpec;

// Copies by length, so zero bytes inside the buffer survive the comparison.
std::string BufferBytes(const KBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.GetData()), size_t(b.GetLength()));
}

// A book of three volumes: 卷一 uncompressed, 卷二 compressed, 卷三 empty of pages.
EBookSpec ThreeVolumeSpec() {
    EBookSpec spec;
    EBookVolumeSpec first;
    first.name = "\xBE\xED\xD2\xBB";  // 卷一
    // Added to a page number to get its position in the volume; the positions expected by the name
    // search tests depend on this 2.
    first.pageNumberOffset = 2;
    for (int i = 0; i < 3; ++i) first.pages.push_back(testsupport::RecordGenealogyPage(i));
    // Chosen for the search tests: one name on two pages with different end letters, a shorter
    // name that begins the longer one, and a name with a dot that a pattern search would misread.
    first.names = {{L"@张德明G@", 1}, {L"@张德明Z@", 5}, {L"@李文华@", 3}, {L"@张德@", 2}, {L"@a.b@", 4}};
    EBookVolumeSpec second;
    second.name = "\xBE\xED\xB6\xFE";  // 卷二
    second.compressed = true;
    for (int i = 3; i < 7; ++i) second.pages.push_back(testsupport::RecordGenealogyPage(i));
    EBookVolumeSpec third;
    third.name = "\xBE\xED\xC8\xFD";  // 卷三
    spec.volumes = {first, second, third};
    return spec;
}

bool ReadHeader(KBuffer& header) {
    // Loads from the current book source, so a BookProgram must be in place first. The steps stop
    // at the first failure: the soundness check runs only on a header that deciphered.
    BookResource blob;
    return blob.Load(kBookHeaderPlain) && DecryptBookHeader(blob.Data(), blob.Size(), BookBuiltInKey(), header) &&
           IsBookHeaderSound(header);
}

std::string PageBytes(int index) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    // A refused page and an empty one both come back as an empty string; the tests use it to mean
    // refused.
    if (!GetPageMetafile(index, &bytes, &size)) return std::string();
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

TEST(BookHeader, DeciphersUnderTheBuiltInKey) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    const std::string& blob = image.resources.at(kBookHeaderPlain);
    // The 16 extra bytes are 8 in front, holding checksum and length in plain, and the same 8
    // again behind the header, under the cipher.
    ASSERT_EQ(blob.size(), image.plainHeader.size() + 16);
    KBuffer header;
    ASSERT_TRUE(DecryptBookHeader(blob.data(), std::uint32_t(blob.size()), BookBuiltInKey(), header));
    EXPECT_EQ(BufferBytes(header), image.plainHeader);
    EXPECT_TRUE(HasBookCheckValue(header));
    EXPECT_TRUE(IsBookHeaderSound(header));
    EXPECT_EQ(BookTitle(header), "\xB2\xE2\xCA\xD4\xD7\xDA\xC6\xD7");
    ASSERT_EQ(VolumeRecordCount(header), 3);
    EXPECT_EQ(VolumeName(*VolumeRecord(header, 1)), "\xBE\xED\xB6\xFE");
    // Records count from 0, so with three volumes index 3 is the first one outside.
    EXPECT_EQ(VolumeRecord(header, 3), nullptr);
    // Another key deciphers to bytes whose checksum fails.
    EXPECT_FALSE(DecryptBookHeader(blob.data(), std::uint32_t(blob.size()), "LFDZQ", header));
    // The buffer held the good header until now; a failed attempt empties it, so no caller goes on
    // with old contents.
    EXPECT_EQ(header.GetLength(), 0);
}

TEST(BookHeader, RefusesBlobsOfTheWrongLengthAndEmptyKeys) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    std::string blob = image.resources.at(kBookHeaderPlain);
    KBuffer header;
    // One byte short, one below the 16 bytes that surround any header, and nothing at all.
    for (std::uint32_t size : {std::uint32_t(blob.size() - 1), std::uint32_t(15), std::uint32_t(0)}) {
        EXPECT_FALSE(DecryptBookHeader(blob.data(), size, BookBuiltInKey(), header)) << size;
    }
    // One byte too many is refused as well: the length must match exactly.
    blob += '\0';
    EXPECT_FALSE(DecryptBookHeader(blob.data(), std::uint32_t(blob.size()), BookBuiltInKey(), header));
    // Leaves the added byte out again, so the length is right and the empty key is the one reason
    // to refuse.
    EXPECT_FALSE(DecryptBookHeader(blob.data(), std::uint32_t(blob.size() - 1), "", header));
}

// The writer's bytes with one field changed, sealed again under the right key:
// only the header's own checks can refuse it.
std::string Resealed(std::string plain, size_t offset, const void* value, size_t width) {
    // Copies without a bounds check: offset + width must lie inside plain.
    std::memcpy(plain.data() + offset, value, width);
    return testsupport::SealHeader(plain, BookBuiltInKey());
}

TEST(BookHeader, WrongCheckValueAndRecordsOutsideTheHeaderAreRefused) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    struct Case {
        const char* what;
        size_t offset;
        std::uint32_t value;
        // Tells the first case from the others: there the check value itself is wrong, elsewhere
        // it is intact and a count or an offset has to cause the refusal.
        bool carriesCheckValue;
    };
    // The header describes three volumes, so a count of 4 is the smallest that runs past its end.
    // The values with the top bit set are negative when read as signed, and the large ones can
    // wrap a 32-bit sum or product.
    const Case cases[] = {
        {"check value", 124, 0x12345678u, false},
        {"volume count past the end", 108, 4, true},
        {"negative volume count", 108, 0xFFFFFFFFu, true},
        {"volume table offset past the end", 128, 0xFFFFFFF0u, true},
        {"music count past the end", 104, 0x7FFFFFFFu, true},
        {"negative music count", 104, 0x80000000u, true},
    };
    for (const Case& c : cases) {
        const std::string blob = Resealed(image.plainHeader, c.offset, &c.value, 4);
        KBuffer header;
        ASSERT_TRUE(DecryptBookHeader(blob.data(), std::uint32_t(blob.size()), BookBuiltInKey(), header)) << c.what;
        EXPECT_EQ(HasBookCheckValue(header), c.carriesCheckValue) << c.what;
        EXPECT_FALSE(IsBookHeaderSound(header)) << c.what;
        // An unsound header reports no volumes, so a loop over its records does not run.
        EXPECT_EQ(VolumeRecordCount(header), 0) << c.what;
    }
    KBuffer shortHeader;
    // The check value at 124 to 127 is whole in these 131 bytes, but the four-byte field at 128
    // lacks its last byte.
    ASSERT_TRUE(shortHeader.Set(image.plainHeader.data(), 131));
    EXPECT_FALSE(HasBookCheckValue(shortHeader));
}

TEST(BookHeader, TailShorterThanABlockStaysPlain) {
    // 13 header bytes + 8: two whole blocks enciphered and a plain tail of five
    // bytes (the last of the checksum and the length once more).
    const std::string plain = "0123456789ABC";
    const std::string blob = testsupport::SealHeader(plain, "LFDZP");
    ASSERT_EQ(blob.size(), plain.size() + 16);
    const std::string frame = blob.substr(0, 8);  // checksum and length in plain
    const std::string sealed = plain + frame;
    // The blob is 8 plain bytes, then 13 + 8 = 21 sealed ones. Two blocks take 16 of them, so the
    // plain tail starts at 8 + 16 = 24 in the blob and at 16 in the sealed part.
    EXPECT_EQ(blob.substr(24), sealed.substr(16));
    EXPECT_NE(blob.substr(8, 16), sealed.substr(0, 16));
    KBuffer back;
    ASSERT_TRUE(DecryptBookHeader(blob.data(), std::uint32_t(blob.size()), "LFDZP", back));
    EXPECT_EQ(BufferBytes(back), plain);
    // With L + 8 a multiple of 8 every byte is enciphered.
    const std::string whole = testsupport::SealHeader("01234567", "LFDZP");
    // 8 header bytes + 8 make two whole blocks with no tail. The repeated checksum and length at
    // 16 therefore differ from the plain copy at the front.
    EXPECT_NE(whole.substr(8, 8), "01234567");
    EXPECT_NE(whole.substr(16, 8), whole.substr(0, 8));
}

TEST(SizedZlib, InflatesAndRefusesShortLyingOrDamagedBlobs) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data += char('a' + i % 7);
    const std::string blob = testsupport::MakeSizedZlib(data);
    KBuffer out;
    ASSERT_TRUE(DecodeSizedZlib(blob.data(), std::uint32_t(blob.size()), out));
    EXPECT_EQ(BufferBytes(out), data);
    // Three bytes cannot even hold the four-byte size that stands before the zlib stream.
    EXPECT_FALSE(DecodeSizedZlib(blob.data(), 3, out));
    EXPECT_FALSE(DecodeSizedZlib(nullptr, 100, out));
    std::string small = blob;  // a stated size too small for the stream
    const std::uint32_t tooSmall = 100;
    std::memcpy(small.data(), &tooSmall, 4);
    EXPECT_FALSE(DecodeSizedZlib(small.data(), std::uint32_t(small.size()), out));
    // A stream that yields more than its stated size leaves nothing behind, not the first 100
    // bytes.
    EXPECT_EQ(out.GetLength(), 0);
    std::string huge = blob;  // more than any stream of this length inflates to
    const std::uint32_t tooLarge = 0x7FFFFFF0u;
    std::memcpy(huge.data(), &tooLarge, 4);
    EXPECT_FALSE(DecodeSizedZlib(huge.data(), std::uint32_t(huge.size()), out));
    std::string damaged = blob;
    // Past the four size bytes and the two-byte zlib header, so the change falls in the compressed
    // data.
    damaged[10] ^= 0x55;
    EXPECT_FALSE(DecodeSizedZlib(damaged.data(), std::uint32_t(damaged.size()), out));
}

TEST(BookVolumes, PagesOfCompressedAndUncompressedVolumesAreTheRecordedBytes) {
    const EBookSpec spec = ThreeVolumeSpec();
    const EBookImage image = BuildEBook(spec);
    testsupport::ScratchFolder folder(L"ebook");
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    ASSERT_TRUE(LocateBookData());
    EXPECT_EQ(BookDataSize(), image.appended.size());
    KBuffer header;
    ASSERT_TRUE(ReadHeader(header));
    // Only the two volumes that have pages; the third is tried after the loop.
    for (int v = 0; v < 2; ++v) {
        ASSERT_TRUE(OpenVolume(VolumeRecord(header, v))) << v;
        // The same pointer, not an equal record: the open volume refers to the header's own bytes,
        // so header has to stay alive and unchanged while a volume is open.
        EXPECT_EQ(CurrentVolume(), VolumeRecord(header, v));
        const auto& pages = spec.volumes[size_t(v)].pages;
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(PageBytes(int(i)), pages[i]) << "volume " << v << " page " << i;
            // The bytes are an EMF that GDI reads back.
            HENHMETAFILE emf =
                ::SetEnhMetaFileBits(UINT(pages[i].size()), reinterpret_cast<const BYTE*>(PageBytes(int(i)).data()));
            // GDI returns null for bits it does not take as an enhanced metafile. A handle it does
            // return belongs to the test and is deleted at once.
            EXPECT_NE(emf, nullptr);
            if (emf) ::DeleteEnhMetaFile(emf);
        }
        // The first index past the last page and the one before the first are both refused.
        EXPECT_EQ(PageBytes(int(pages.size())), "");
        EXPECT_EQ(PageBytes(-1), "");
    }
    // A volume without pages cannot be opened; the open one stays readable.
    EXPECT_FALSE(OpenVolume(VolumeRecord(header, 2)));
    EXPECT_EQ(CurrentVolume(), VolumeRecord(header, 1));
    EXPECT_EQ(PageBytes(0), spec.volumes[1].pages[0]);
    // Releasing the data closes the volume too, so later page reads are refused.
    ReleaseBookData();
    EXPECT_EQ(CurrentVolume(), nullptr);
    EXPECT_EQ(PageBytes(0), "");
}

TEST(BookVolumes, ResourceFourOfAnotherSizeOrTooLargeIsRefused) {
    EBookImage image = BuildEBook(ThreeVolumeSpec());
    testsupport::ScratchFolder folder(L"ebook");
    {
        // Each book lives in its own block: its destructor resets the process-wide source, which
        // must happen before the next book sets it.
        EBookImage wrong = image;
        // The stated size is an eight-byte number; seven bytes are refused whatever they hold.
        wrong.resources[kBookDataSize] = std::string(7, '\0');
        BookProgram book(folder, wrong, L"Seven.exe");
        ASSERT_TRUE(book.Ready());
        EXPECT_FALSE(LocateBookData());
    }
    {
        EBookImage wrong = image;
        // 2^40 bytes is far more than the file holds, so the data would have to start before the
        // file does.
        const std::uint64_t larger = std::uint64_t(1) << 40;
        wrong.resources[kBookDataSize] = std::string(reinterpret_cast<const char*>(&larger), 8);
        BookProgram book(folder, wrong, L"Larger.exe");
        ASSERT_TRUE(book.Ready());
        EXPECT_FALSE(LocateBookData());
        const std::uint8_t* data = nullptr;
        // After a failed locate there is no data to map, so even a small range at offset 0 gives
        // null.
        EXPECT_EQ(MapBookData(0, 4, &data), nullptr);
    }
    {
        EBookImage none = image;
        none.resources.clear();
        BookProgram book(folder, none, L"Bare.exe");
        ASSERT_TRUE(book.Ready());
        BookResource blob;
        EXPECT_FALSE(blob.Load(kBookHeaderPlain));
        EXPECT_FALSE(blob.Load(kBookHeaderPassword));
        EXPECT_FALSE(LocateBookData());
    }
}

// A program image length bytes long: the DOS header, the PE headers at 0x80 with
// an optional header of optionalSize bytes, then a section table of the given
// (raw data pointer, raw data size) pairs; the rest zeros.
std::string ProgramImage(size_t length, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sections,
                         WORD optionalSize = 0xF0) {
    // Starts as zeros and is filled in file order. With the default optional header the section
    // table starts at 0x84 + 20 + 0xF0 = 0x188, and each section adds 40 bytes.
    std::string image(length, '\0');
    IMAGE_DOS_HEADER dos = {};
    dos.e_magic = IMAGE_DOS_SIGNATURE;
    dos.e_lfanew = 0x80;
    std::memcpy(image.data(), &dos, std::min(sizeof dos, length));
    // Writes a structure whole or not at all, so an image too short for its headers lacks them
    // instead of being written past its end.
    auto put = [&](size_t at, const void* bytes, size_t size) {
        if (at + size <= image.size()) std::memcpy(image.data() + at, bytes, size);
    };
    const DWORD signature = IMAGE_NT_SIGNATURE;
    put(0x80, &signature, 4);
    IMAGE_FILE_HEADER coff = {};
    coff.Machine = IMAGE_FILE_MACHINE_AMD64;
    coff.NumberOfSections = WORD(sections.size());
    coff.SizeOfOptionalHeader = optionalSize;
    put(0x84, &coff, sizeof coff);
    size_t at = 0x84 + sizeof coff + optionalSize;
    for (const auto& [pointer, size] : sections) {
        IMAGE_SECTION_HEADER section = {};
        std::memcpy(section.Name, ".s", 2);
        section.PointerToRawData = pointer;
        section.SizeOfRawData = size;
        put(at, &section, sizeof section);
        at += sizeof section;
    }
    return image;
}

// ProgramSectionsEnd of the bytes, written to a file; -1 when it refuses them.
long long SectionsEndOf(const testsupport::ScratchFolder& folder, const std::string& bytes) {
    // Every call reuses the one file name, so a folder serves a single image at a time. The
    // negative results are -1 for a proper refusal, -2 when the file could not be written or
    // opened, and -3 when a refusal left a non-zero end.
    const std::wstring path = folder.File(L"image.bin");
    if (!testsupport::WriteFileBytes(path, bytes)) return -2;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -2;
    std::uint64_t end = 12345;  // a refusal must put 0 here
    const bool read = ProgramSectionsEnd(file, &end);
    ::CloseHandle(file);
    // An end is at most the sum of two 32-bit numbers, so it fits a signed 64-bit result and
    // cannot be taken for one of the negative codes.
    return read ? (long long)end : (end == 0 ? -1 : -3);
}

TEST(BookProgramImage, SectionsEndIsTheFurthestRawDataReadInsideTheFile) {
    testsupport::ScratchFolder folder(L"ebook");
    const size_t tableStart = 0x84 + sizeof(IMAGE_FILE_HEADER) + 0xF0;
    // The furthest section, wherever it stands in the table.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x600, {{0x200, 0x100}, {0x400, 0x200}, {0x300, 0x50}})), 0x600);
    // 0x400 + 0x280 = 0x680, from the first entry of the table: neither the last entry nor the
    // file length of 0x800 decides.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x800, {{0x400, 0x280}, {0x200, 0x100}})), 0x680);
    // A section without raw data has none in the file, wherever it points.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x400, {{0x200, 0x100}, {0x7000, 0}})), 0x300);
    // Without sections, the end of the section table.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x400, {})), (long long)tableStart);
    // Both sections are empty, so the answer is the table's end again, now two headers later:
    // 0x188 + 80 = 0x1D8.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x400, {{0, 0}, {0, 0}})),
              (long long)(tableStart + 2 * sizeof(IMAGE_SECTION_HEADER)));
    // Raw data said to run past the file is told as it is (no data fits after it).
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x400, {{0x200, 0x10000}})), 0x10200);
    // The sum needs 64 bits; in 32 it would wrap to 0xFFFFFFFE.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x400, {{0xFFFFFFFFu, 0xFFFFFFFFu}})), 0x1FFFFFFFELL);
    // Refused: not a program, headers outside the file, a table past its end.
    std::string notProgram = ProgramImage(0x400, {{0x200, 0x100}});
    notProgram[0] = 'Z';
    EXPECT_EQ(SectionsEndOf(folder, notProgram), -1);
    std::string notPe = ProgramImage(0x400, {{0x200, 0x100}});
    // Changes the second letter of the PE signature at 0x80; the DOS header stays right.
    notPe[0x81] = 'X';
    EXPECT_EQ(SectionsEndOf(folder, notPe), -1);
    // At 0x3F8 the signature still fits the 0x400 bytes but the 20-byte file header after it does
    // not; 0x400 is the file's end. The last two are the largest positive offset and one that is
    // negative when read as signed.
    for (const std::uint32_t lfanew : {0x3F8u, 0x400u, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
        std::string distant = ProgramImage(0x400, {{0x200, 0x100}});
        // 0x3C is where the DOS header keeps the offset of the PE headers.
        std::memcpy(distant.data() + 0x3C, &lfanew, 4);
        EXPECT_EQ(SectionsEndOf(folder, distant), -1) << lfanew;
    }
    // An optional header of 0xFFFF bytes moves the section table far beyond the 0x400 bytes of the
    // file.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(0x400, {{0x200, 0x100}}, 0xFFFF)), -1);
    std::string manySections = ProgramImage(0x400, {{0x200, 0x100}});
    const WORD many = 0xFFFF;
    // The section count stands two bytes into the file header at 0x84. 65535 sections of 40 bytes
    // each cannot fit.
    std::memcpy(manySections.data() + 0x86, &many, 2);
    EXPECT_EQ(SectionsEndOf(folder, manySections), -1);
    // The table's last byte the file's last byte: read; one byte short: refused.
    const size_t oneTableEnd = tableStart + sizeof(IMAGE_SECTION_HEADER);
    // The section's data ends at 0x120, before the table does at 0x188 + 40 = 0x1B0, so the
    // table's end is the result: data can never be said to start inside the headers.
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(oneTableEnd, {{0x100, 0x20}})), (long long)oneTableEnd);
    EXPECT_EQ(SectionsEndOf(folder, ProgramImage(oneTableEnd, {{0x100, 0x20}}).substr(0, oneTableEnd - 1)), -1);
    EXPECT_EQ(SectionsEndOf(folder, std::string("MZ")), -1);
    EXPECT_EQ(SectionsEndOf(folder, std::string()), -1);
}

TEST(BookProgramImage, TwoThousandDamagedHeadersAreRefusedOrReadInsideTheFile) {
    testsupport::ScratchFolder folder(L"ebook");
    const std::string sound = ProgramImage(0x400, {{0x200, 0x100}, {0x300, 0x100}});
    // A fixed seed gives the same images on every run, so a failing round can be repeated.
    std::mt19937 random(20061217);
    int read = 0, refused = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string image = sound;
        for (int f = 1 + int(random() % 3); f > 0; --f) {
            const size_t at = random() % 0x200;  // the headers and the section table
            if (random() % 2 == 0 && at + 4 <= image.size()) {
                // Zero, a value just below the file's end, the largest signed and unsigned ones,
                // and a random one: those most likely to upset a count, size or offset.
                const std::uint32_t values[] = {0, 0x3FC, 0x7FFFFFFFu, 0xFFFFFFFFu, std::uint32_t(random())};
                std::memcpy(image.data() + at, &values[random() % 5], 4);
            } else {
                image[at] = char(random());
            }
        }
        const long long end = SectionsEndOf(folder, image);
        ASSERT_NE(end, -2);
        ASSERT_NE(end, -3) << "a refusal must leave the end at 0, round " << round;
        if (end < 0) {
            ++refused;
            continue;
        }
        ++read;
        // Whatever it reads, the end is past the headers it read.
        EXPECT_GE(end, 0x84 + (long long)sizeof(IMAGE_FILE_HEADER)) << round;
    }
    // Both outcomes must occur, or the loop would have tested one path only.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

TEST(BookVolumes, DataSaidToStartInsideTheProgramsSectionsIsRefused) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    testsupport::ScratchFolder folder(L"ebook");
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(book.Path(), bytes));
    const std::uint64_t fileSize = bytes.size();
    std::uint64_t sectionsEnd = 0;
    ASSERT_TRUE(FileSectionsEnd(book.Path(), &sectionsEnd));
    // The book's resources lie inside the sections, its appended data after them.
    for (const auto& [id, resource] : image.resources) {
        // Searches the whole file for the resource's bytes; the match found first has to end
        // before the sections do.
        const size_t at = bytes.find(resource);
        ASSERT_NE(at, std::string::npos) << id;
        EXPECT_LE(at + resource.size(), sectionsEnd) << id;
    }
    // Not an equality: other bytes may lie between the sections and the book's data.
    ASSERT_LE(sectionsEnd, fileSize - image.appended.size());
    EXPECT_EQ(bytes.substr(size_t(fileSize - image.appended.size())), image.appended);
    // Data starting at the sections' end, or later, is found; a byte earlier is not.
    EXPECT_TRUE(LocateBookDataOfSize(image.appended.size()));
    // The largest size allowed: the data then starts exactly at the sections' end.
    EXPECT_TRUE(LocateBookDataOfSize(fileSize - sectionsEnd));
    EXPECT_EQ(BookDataSize(), fileSize - sectionsEnd);
    // No data at all starts at the file's end, which is after the sections.
    EXPECT_TRUE(LocateBookDataOfSize(0));
    EXPECT_FALSE(LocateBookDataOfSize(fileSize - sectionsEnd + 1));
    // The failed call also clears the size that the successful ones had set.
    EXPECT_EQ(BookDataSize(), 0u);
    // Data as long as the file would start at offset 0, on the program's own headers.
    EXPECT_FALSE(LocateBookDataOfSize(fileSize));
    const std::uint8_t* data = nullptr;
    EXPECT_EQ(MapBookData(0, 4, &data), nullptr);
}

TEST(BookVolumes, MappingStaysInsideTheAppendedData) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    testsupport::ScratchFolder folder(L"ebook");
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    ASSERT_TRUE(LocateBookData());
    const std::uint64_t size = image.appended.size();
    const std::uint8_t* data = nullptr;
    struct Range {
        std::uint64_t offset, size;
        bool inside;
    };
    // Besides ranges that end one byte too far and an empty one, two would wrap in 64 bits: (2^64
    // - 3) + 8 = 5 and 8 + (2^64 - 5) = 3. Such sums look small, so comparing them with the size
    // would let both through.
    const Range ranges[] = {{0, size, true}, {size - 1, 1, true},   {size, 1, false},      {1, size, false},
                            {0, 0, false},   {~0ull - 2, 8, false}, {8, ~0ull - 4, false}, {size / 2, size / 2, true}};
    for (const Range& r : ranges) {
        // Windows maps views from multiples of its allocation granularity, so the view may begin
        // before the requested byte. The bytes are therefore read through data, while view is the
        // address to unmap.
        const void* view = MapBookData(r.offset, r.size, &data);
        EXPECT_EQ(view != nullptr, r.inside) << r.offset << "+" << r.size;
        if (view) {
            EXPECT_EQ(std::memcmp(data, image.appended.data() + r.offset, size_t(r.size)), 0);
            ::UnmapViewOfFile(view);
        }
    }
}

TEST(BookNameIndex, FindsNamesAfterTheStartAndTakesTheNameAsText) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    testsupport::ScratchFolder folder(L"ebook");
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    ASSERT_TRUE(LocateBookData());
    KBuffer header;
    ASSERT_TRUE(ReadHeader(header));
    int position = 0;
    EXPECT_EQ(SearchNameIndex("x", 0, &position), NameSearch::kFailed);  // no volume open
    ASSERT_TRUE(OpenVolume(VolumeRecord(header, 0)));
    struct Case {
        const char* name;
        // A page number, and the search takes only entries on later pages: with start 5 the entry
        // on page 5 no longer counts.
        int start;
        NameSearch result;
        // Page number plus offset, less 1 when odd: page 4 gives 4 + 2 = 6, already even, so it
        // stays. It is -1 when no entry matches.
        int position;
    };
    // Page-number offset 2: page 1 is position 3, less 1 when odd -> 2.
    const Case cases[] = {
        {"\xD5\xC5\xB5\xC2\xC3\xF7", 0, NameSearch::kFound, 2},  // 张德明 on page 1 (the G entry)
        {"\xD5\xC5\xB5\xC2\xC3\xF7", 1, NameSearch::kFound, 6},  // after page 1: the Z entry on page 5 -> 7 -> 6
        {"\xD5\xC5\xB5\xC2\xC3\xF7", 5, NameSearch::kNotFound, -1},
        {"\xC0\xEE\xCE\xC4\xBB\xAA", 0, NameSearch::kFound, 4},  // 李文华, page 3 -> 5 -> 4
        {"\xD5\xC5\xB5\xC2", 0, NameSearch::kFound, 4},          // 张德: only "@张德@" ends after a G/Z run
        {"\xD5\xC5", 0, NameSearch::kNotFound, -1},              // 张 alone is no whole name
        {"a.b", 0, NameSearch::kFound, 6},
        {"a?b", 0, NameSearch::kNotFound, -1},  // pattern characters are text
        {".*", 0, NameSearch::kNotFound, -1},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the check proves that the search writes the
        // position even when it finds nothing.
        int at = 99;
        EXPECT_EQ(SearchNameIndex(c.name, c.start, &at), c.result) << c.name << " from " << c.start;
        EXPECT_EQ(at, c.position) << c.name << " from " << c.start;
    }
    // A volume without names: every search fails.
    ASSERT_TRUE(OpenVolume(VolumeRecord(header, 1)));
    // Having no index is a failure, kept apart from kNotFound, which means that an index was
    // searched in vain.
    EXPECT_EQ(SearchNameIndex("\xD5\xC5\xB5\xC2\xC3\xF7", 0, &position), NameSearch::kFailed);
}

TEST(BookNameIndex, AnIndexWithAnotherTagFails) {
    EBookImage image = BuildEBook(ThreeVolumeSpec());
    testsupport::ScratchFolder folder(L"ebook");
    KBuffer plain;
    ASSERT_TRUE(plain.Set(image.plainHeader.data(), int(image.plainHeader.size())));
    // The plain header is used just to learn where the volume's name index lies in the appended
    // data.
    const EBookVolume first = *VolumeRecord(plain, 0);
    // Flips one bit in the index's first byte, where its tag stands. This has to come before
    // BookProgram writes the data to its file.
    image.appended[size_t(first.nameIndexOffset)] ^= 1;
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    ASSERT_TRUE(LocateBookData());
    KBuffer header;
    ASSERT_TRUE(ReadHeader(header));
    // The volume still opens: the wrong tag comes to light in the search, not here.
    ASSERT_TRUE(OpenVolume(VolumeRecord(header, 0)));
    int position = 0;
    EXPECT_EQ(SearchNameIndex("\xD5\xC5\xB5\xC2\xC3\xF7", 0, &position), NameSearch::kFailed);
}

TEST(BookPictures, FiveTaggedRecordsEndingWithTheBackCover) {
    const EBookImage image = BuildEBook(ThreeVolumeSpec());
    KBuffer header, images;
    ASSERT_TRUE(header.Set(image.plainHeader.data(), int(image.plainHeader.size())));
    const std::string& blob = image.resources.at(kBookImages);
    ASSERT_TRUE(DecodeSizedZlib(blob.data(), std::uint32_t(blob.size()), images));
    // The check needs the header as well, since the offsets of the pictures are kept there and not
    // in the blob.
    EXPECT_TRUE(IsImageBlobSound(images, HeaderOf(header)));
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(GetImageRecord(images, HeaderOf(header).frontCoverOffset, &bytes, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size),
              testsupport::MakeBmpFile(8, 12, RGB(120, 20, 20)));
    KBuffer longer;  // a byte after the back cover
    ASSERT_TRUE(longer.Set(images.GetData(), images.GetLength()));
    // The back cover must end exactly where the blob does, so a single extra byte makes the blob
    // unsound.
    ASSERT_TRUE(longer.Append("x", 1));
    EXPECT_FALSE(IsImageBlobSound(longer, HeaderOf(header)));
    EBookHeader moved = HeaderOf(header);
    // One byte further on, the offset no longer points at a record's tag.
    moved.insideBackOffset += 1;
    EXPECT_FALSE(IsImageBlobSound(images, moved));
    moved = HeaderOf(header);
    // In 32 bits 0xFFFFFFFC + 4 is 0, so a bounds check on a wrapped sum would pass this offset.
    moved.backCoverOffset = 0xFFFFFFFCu;
    EXPECT_FALSE(IsImageBlobSound(images, moved));
}

TEST(BookMusic, EntriesInsideTheBlobWithBothTags) {
    EBookSpec spec = ThreeVolumeSpec();
    // Different lengths and letters tell the two entries apart, and the upper-case extension shows
    // that its case is kept.
    spec.music = {{"mp3", std::string(300, 'm')}, {"WAV", std::string(20, 'w')}};
    const EBookImage image = BuildEBook(spec);
    KBuffer header, music;
    ASSERT_TRUE(header.Set(image.plainHeader.data(), int(image.plainHeader.size())));
    ASSERT_TRUE(IsBookHeaderSound(header));
    const std::string& blob = image.resources.at(kBookMusic);
    ASSERT_TRUE(DecodeSizedZlib(blob.data(), std::uint32_t(blob.size()), music));
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    ASSERT_NE(MusicEntry(header, 1), nullptr);
    // With two entries, index 2 is the first one outside.
    EXPECT_EQ(MusicEntry(header, 2), nullptr);
    ASSERT_TRUE(GetMusicRecord(music, *MusicEntry(header, 1), &bytes, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), std::string(20, 'w'));
    EXPECT_STREQ(MusicEntry(header, 1)->extension, "WAV");
    EBookMusicEntry entry = *MusicEntry(header, 0);
    entry.size = 0xFFFFFFFFu;  // offset + size + 4 overflows 32 bits
    EXPECT_FALSE(GetMusicRecord(music, entry, &bytes, &size));
    entry = *MusicEntry(header, 0);
    // The blob is untouched here: a wrong tag in the header's entry is enough for a refusal.
    entry.tag = 0;
    EXPECT_FALSE(GetMusicRecord(music, entry, &bytes, &size));
    entry = *MusicEntry(header, 0);
    // The entry's own tag is right this time, so the refusal comes from what the blob holds at the
    // shifted place.
    entry.offset += 1;
    EXPECT_FALSE(GetMusicRecord(music, entry, &bytes, &size));
}

// The views of files mapped into the process, and its private memory.
int MappedViewCount() {
    int count = 0;
    MEMORY_BASIC_INFORMATION info;
    // Walks the address space from the bottom, region by region, until VirtualQuery no longer
    // answers at the end of the user range.
    for (const char* at = nullptr; ::VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        // Protection changes can split one view into several regions; only the first of them
        // starts at the allocation base, so each view counts once. Loaded programs have another
        // type and are left out.
        if (info.Type == MEM_MAPPED && info.BaseAddress == info.AllocationBase) ++count;
    }
    return count;
}

SIZE_T PrivateBytes() {
    // Zeroed first, so the result is 0 if the query fails.
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters);
    return counters.PrivateUsage;
}

// 10,000 books, each the test book with a few bytes of its header (sealed again,
// so that the mutation reaches past the checksum) or of its appended data
// changed: every one is refused or read, inside its bytes.
TEST(BookMutations, TenThousandDamagedBooksAreRefusedOrRead) {
    EBookSpec spec;
    for (int v = 0; v < 2; ++v) {
        EBookVolumeSpec volume;
        volume.name = v == 0 ? "A" : "B";
        volume.compressed = v == 1;
        // The pages need not be metafiles, because this test just touches their bytes.
        volume.pages = {testsupport::MakeBmpFile(4, 4, RGB(v, 1, 2)), std::string(40, char('p' + v))};
        volume.names = {{L"@x@", 1}, {L"@y@", 2}};
        spec.volumes.push_back(volume);
    }
    const EBookImage image = BuildEBook(spec);
    testsupport::ScratchFolder folder(L"ebook");
    // The program before its appended data is stood for by a small image whose one
    // section ends where the data starts; the unchanged data is written once,
    // changed data for each round that changes it.
    const std::string prefix = ProgramImage(0x400, {{0x200, 0x200}});
    const std::string unchanged = AnsiText(folder.File(L"unchanged.bin"));
    const std::string changed = AnsiText(folder.File(L"changed.bin"));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"unchanged.bin"), prefix + image.appended));
    std::mt19937 random(20061110);
    // The baselines are taken after the setup has written its file, so they hold just what exists
    // before the first round.
    const DWORD handlesBefore = [] {
        DWORD n = 0;
        ::GetProcessHandleCount(::GetCurrentProcess(), &n);
        return n;
    }();
    const int viewsBefore = MappedViewCount();
    const SIZE_T privateBefore = PrivateBytes();
    int read = 0, refused = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string plain = image.plainHeader;
        std::string appended = image.appended;
        // Even rounds damage the header and odd rounds the appended data. In an odd round the
        // header is therefore intact and the damaged data is reached.
        std::string& target = round % 2 == 0 ? plain : appended;
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f) {
            const size_t at = random() % target.size();
            // Half the time a field-sized value, so that counts and offsets get extreme.
            if (random() % 2 == 0 && at + 4 <= target.size()) {
                // The limits of signed and unsigned 32-bit numbers, written at any offset, aligned
                // to a field or not.
                const std::uint32_t values[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, std::uint32_t(random())};
                std::memcpy(target.data() + at, &values[random() % 6], 4);
            } else {
                target[at] = char(random());
            }
        }
        // Sealing after the damage makes the checksum right, so a refusal has to come from the
        // header's own checks.
        const std::string blob = testsupport::SealHeader(plain, BookBuiltInKey());
        KBuffer header;
        if (!DecryptBookHeader(blob.data(), std::uint32_t(blob.size()), BookBuiltInKey(), header) ||
            !IsBookHeaderSound(header)) {
            ++refused;
            continue;
        }
        if (round % 2 == 0) {
            // The module is the test program itself: this loop takes the header from memory and
            // passes the size directly, so only the path of the data file matters.
            SetBookSource(::GetModuleHandleW(nullptr), unchanged.c_str());
        } else {
            ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"changed.bin"), prefix + appended));
            SetBookSource(::GetModuleHandleW(nullptr), changed.c_str());
        }
        std::uint64_t stated = appended.size();
        // A stated size that is even one byte too large must make the locate call fail; a draw
        // that adds 0 leaves it true.
        if (round % 7 == 3) stated += random() % 200;  // resource 4 lying about the size
        if (!LocateBookDataOfSize(stated)) {
            ++refused;
            continue;
        }
        bool any = false;
        for (int v = 0; v < VolumeRecordCount(header); ++v) {
            // A volume that does not open is skipped, since damage to one record need not spoil
            // the other.
            if (!OpenVolume(VolumeRecord(header, v))) continue;
            any = true;
            const EBookVolume* volume = CurrentVolume();
            std::uint64_t sum = 0;
            // Goes one index past the last page on purpose, and stops at 64 so that a damaged page
            // count cannot make the round endless.
            for (int i = 0; i <= volume->pageCount && i < 64; ++i) {
                const std::uint8_t* bytes;
                std::uint32_t size;
                // Reads the first and last byte of the page: if the range left the mapped memory,
                // the access would fault and end the run.
                if (GetPageMetafile(i, &bytes, &size) && size > 0) sum += bytes[0] + bytes[size - 1];
            }
            int position;
            // The result is ignored; with a damaged index any answer will do, as long as the
            // search returns.
            SearchNameIndex("x", 0, &position);
            g_sink = g_sink + sum;
        }
        // Must come before the next round: Windows does not let a file be truncated while it is
        // mapped, and changed.bin is written again. The open volume also refers to this round's
        // header, which is about to be destroyed.
        ReleaseBookData();
        // A book counts as read when at least one of its volumes opened.
        any ? ++read : ++refused;
    }
    // Lets go of the last data file before handles, views and memory are counted.
    SetBookSource(nullptr, nullptr);
    DWORD handlesAfter = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter);
    EXPECT_LE(handlesAfter, handlesBefore + 2);
    // Exact, unlike the other two: a single view left mapped in any of the 10,000 rounds shows.
    EXPECT_EQ(MappedViewCount(), viewsBefore);
    // 16 MB over 10,000 rounds is about 1,677 bytes a round, so a buffer of more than that lost in
    // every round would be noticed.
    EXPECT_LT(PrivateBytes(), privateBefore + 16 * 1024 * 1024);
    // More than 100 of each, so that neither the reading nor the refusing path is tested by a few
    // lucky rounds.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

}  // namespace
