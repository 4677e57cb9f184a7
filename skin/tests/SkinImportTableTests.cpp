/*
 * Tests the import table reader on the image of the running test program, on damaged headers and
 * on randomly mutated copies. The module handle supplies the bytes and OwnImageSize their length.
 * GuardedCopy puts those bytes right below an inaccessible page, so a read past the end faults
 * instead of passing unnoticed. The tests compare the slots found with what GetProcAddress
 * answers, or check that bad input is refused. The last test needs no image and passes byte arrays
 * and addresses to the stub check.
 */
#include "skin/SkinImportTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// lstrcmpiA ignores case, so a module is found however its name is capitalised in the import
// table.
bool SameName(const std::string& a, const char* b) { return ::lstrcmpiA(a.c_str(), b) == 0; }

// A copy of an image between two inaccessible pages: a read outside it faults.
class GuardedCopy {
public:
    GuardedCopy(const void* image, std::size_t size) : m_size(size) {
        SYSTEM_INFO si{};
        ::GetSystemInfo(&si);
        m_page = si.dwPageSize;
        // Rounds up to whole pages, because protection applies to pages. With 4096-byte pages a
        // size of 5000 becomes 8192, and the region with its two guards takes 16384 bytes.
        const std::size_t rounded = (size + m_page - 1) / m_page * m_page;
        m_region = static_cast<std::uint8_t*>(
            ::VirtualAlloc(nullptr, rounded + 2 * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        ::VirtualProtect(m_region, m_page, PAGE_NOACCESS, &old);
        ::VirtualProtect(m_region + m_page + rounded, m_page, PAGE_NOACCESS, &old);
        // The copy ends where the upper guard begins.
        m_data = m_region + m_page + (rounded - size);
        // A size of 5000 leaves a gap of 3192 bytes between the lower guard and the data. The
        // upper end is exact to the byte; the lower end is exact only when the size is a multiple
        // of the page.
        std::memcpy(m_data, image, size);
    }
    // MEM_RELEASE wants the base of the reservation and a size of 0, so m_region is passed and not
    // m_data.
    ~GuardedCopy() { ::VirtualFree(m_region, 0, MEM_RELEASE); }
    // A copied object would release the same region a second time.
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;
    std::uint8_t* Data() { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size;
    std::size_t m_page = 4096;
    std::uint8_t* m_region = nullptr;
    std::uint8_t* m_data = nullptr;
};

// The result points into table.modules and is valid only as long as that vector lives unchanged.
// It is null when no name matches.
const SkinImportModule* FindModule(const SkinImportTable& table, const char* name) {
    for (const SkinImportModule& m : table.modules)
        if (SameName(m.name, name)) return &m;
    return nullptr;
}

std::size_t OwnImageSize() {
    const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    // The size of the image as mapped in memory, not of the file on disk, so it fits the relative
    // addresses read through the module handle.
    return nt->OptionalHeader.SizeOfImage;
}

}  // namespace

TEST(SkinImportTable, TheProgramsOwnImportsAreReadWithTheirBoundAddresses) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
    SkinImportTable table;
    ASSERT_TRUE(ReadImportTable(base, OwnImageSize(), table));
    EXPECT_EQ(table.pe32Plus, sizeof(void*) == 8);
    const SkinImportModule* user32 = FindModule(table, "USER32.dll");
    ASSERT_NE(user32, nullptr);
    HMODULE system = ::GetModuleHandleW(L"user32.dll");
    int checked = 0;
    for (const SkinImportSlot& slot : user32->slots) {
        // An import by ordinal has no name to give to GetProcAddress.
        if (slot.byOrdinal || slot.name.empty()) continue;
        void* bound = nullptr;
        // The loader has already written the function's address into this slot, which is as wide
        // as a pointer.
        std::memcpy(&bound, base + slot.slotRva, sizeof(bound));
        EXPECT_EQ(bound, reinterpret_cast<void*>(::GetProcAddress(system, slot.name.c_str()))) << slot.name;
        ++checked;
    }
    // Without this the test would pass if the loop had skipped every slot.
    EXPECT_GT(checked, 10);
    // Names only: the slot of GetSysColor is there.
    EXPECT_TRUE(std::any_of(user32->slots.begin(), user32->slots.end(),
                            [](const SkinImportSlot& s) { return s.name == "GetSysColor"; }));
}

TEST(SkinImportTable, HeadersThatAreNotAnImagesAreRefused) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
    std::vector<std::uint8_t> head(base, base + 4096);
    const LONG lfanew = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data())->e_lfanew;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each case changes one byte. Offset 0x3F is the top byte of e_lfanew, so 0x7F there moves the
    // PE header far beyond the 4096 bytes. The optional header's magic follows 4 signature bytes
    // and a 20-byte file header, hence lfanew + 24; 0x10B turns into 0x107.
    const Case cases[] = {
        {"no MZ", 0, 'X'},
        {"no PE", static_cast<std::size_t>(lfanew), 'X'},
        {"lfanew outside", 0x3F, 0x7F},
        {"unknown magic", static_cast<std::size_t>(lfanew) + 24, 0x07},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from adding up.
        std::vector<std::uint8_t> copy = head;
        copy[c.offset] = c.value;
        SkinImportTable table;
        EXPECT_FALSE(ReadImportTable(copy.data(), copy.size(), table)) << c.name;
        EXPECT_TRUE(table.modules.empty()) << c.name;
    }
    SkinImportTable table;
    EXPECT_FALSE(ReadImportTable(nullptr, 4096, table));
    EXPECT_FALSE(ReadImportTable(head.data(), 10, table));
    // Only the headers: the directory lies outside what is given.
    EXPECT_FALSE(ReadImportTable(head.data(), head.size(), table));
}

TEST(SkinImportTable, TenThousandMutatedImagesAreRefusedOrReadWithoutReadingOutside) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
    GuardedCopy copy(base, OwnImageSize());
    SkinImportTable clean;
    ASSERT_TRUE(ReadImportTable(copy.Data(), copy.Size(), clean));
    ASSERT_FALSE(clean.modules.empty());
    // Where mutations matter: the headers, the descriptors, the thunk arrays.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(copy.Data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(copy.Data() + dos->e_lfanew);
    // Taken by value, because the mutations below overwrite the headers it comes from.
    const IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::pair<std::size_t, std::size_t>> areas = {{0, 0x400}, {dir.VirtualAddress, dir.Size}};
    for (const SkinImportModule& m : clean.modules)
        if (!m.slots.empty()) areas.push_back({m.slots.front().slotRva, m.slots.size() * sizeof(void*)});
    // The fixed seed repeats the same mutations on each run, so a failure can be reproduced.
    std::mt19937 random(51);
    int refused = 0, read = 0;
    for (int round = 0; round < 10000; ++round) {
        std::vector<std::pair<std::size_t, std::uint8_t>> saved;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            const auto& area = areas[random() % areas.size()];
            // An area of length 0 would make the remainder divide by zero; max turns it into 1.
            const std::size_t offset = area.first + random() % std::max<std::size_t>(area.second, 1);
            if (offset >= copy.Size()) continue;
            saved.push_back({offset, copy.Data()[offset]});
            const std::uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, static_cast<std::uint8_t>(random())};
            copy.Data()[offset] = values[random() % 5];
        }
        SkinImportTable table;
        if (ReadImportTable(copy.Data(), copy.Size(), table))
            ++read;
        else
            ++refused;
        // Undone backwards, so an offset changed twice gets its first value back. If 10 became FF
        // and then 00, the saved bytes are 10 and FF, and writing FF and then 10 restores it.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) copy.Data()[it->first] = it->second;
    }
    // Both counts must move; otherwise the mutations would exercise only one outcome.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
    // A truncated image: everything past the cut is outside.
    GuardedCopy headOnly(base, 4096);
    SkinImportTable table;
    EXPECT_FALSE(ReadImportTable(headOnly.Data(), headOnly.Size(), table));
}

TEST(SkinImportTable, TheSharedStubTestIsAFunctionOfBytesAndAddresses) {
    const std::uint8_t push[] = {0x68, 0x10, 0x20, 0x30, 0x40};
    const std::uint8_t other[] = {0x55, 0x8B, 0xEC};
    const std::uint64_t highest = 0x7FFEFFFFu;  // a 32-bit system's highest application address
    // True needs both the right bytes and an address above the highest one: 0xBFF70000 is above
    // 0x7FFEFFFF, 0x00401000 is not. Each call below changes one input.
    EXPECT_TRUE(IsWindows9xSharedStub(push, 0xBFF70000u, highest));
    EXPECT_FALSE(IsWindows9xSharedStub(push, 0x00401000u, highest));
    EXPECT_FALSE(IsWindows9xSharedStub(other, 0xBFF70000u, highest));
    EXPECT_FALSE(IsWindows9xSharedStub(nullptr, 0xBFF70000u, highest));
}
