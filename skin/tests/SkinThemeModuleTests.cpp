/*
 * Builds a theme module as bytes in memory and checks what a mapping of it gives. The intact image
 * is read twice, first its headers straight from the byte vector and then its resources through
 * the Windows resource functions on the mapped handle. A table of damages and a long run of random
 * changes then feed spoilt copies to the same mapping step, where a null handle means refusal.
 * Tests start from a fresh image or a copy of one, so a change made in one place cannot reach
 * another.
 */
#include "skin/SkinThemeModule.h"
#include "skin/tests/SkinTestTheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using skintest::BuiltThemeModule;
using skintest::MappedModule;

// Reads e_lfanew with memcpy and returns a pointer into the vector's own buffer. The pointer dies
// with a resize of the vector, and the caller must already know that the image holds complete
// headers.
const IMAGE_NT_HEADERS32* NtHeaders(const std::vector<std::uint8_t>& image) {
    LONG offset = 0;
    std::memcpy(&offset, image.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), sizeof(offset));
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + offset);
}

// A missing resource gives an empty string. Otherwise SizeofResource sets the length, so zero
// bytes inside UTF-16 text or a PNG are kept, and the copy outlives the mapping.
std::string ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found) return {};
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    return std::string(data, ::SizeofResource(module, found));
}

}  // namespace

TEST(SkinThemeModule, IsAResourceOnlyPe32ImageAtItsPreferredBase) {
    const auto image = BuiltThemeModule();
    // Must come before NtHeaders, which reads header fields without looking at the size.
    ASSERT_GT(image.size(), 4096u);
    const IMAGE_NT_HEADERS32* nt = NtHeaders(image);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.ImageBase, 0x10000000u);
    EXPECT_EQ(nt->OptionalHeader.SizeOfCode, 0u);
    EXPECT_EQ(nt->OptionalHeader.AddressOfEntryPoint, 0u);
    EXPECT_EQ(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].Size, 0u);
    EXPECT_EQ(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, 0u);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    // Each section is tested for both flags at once: contents marked as code, and memory that may
    // be executed.
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i)
        EXPECT_EQ(sections[i].Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE), 0u)
            << reinterpret_cast<const char*>(sections[i].Name);
}

TEST(SkinThemeModule, MappedModuleAnswersTheResourceFunctions) {
    const auto image = BuiltThemeModule();
    MappedModule mapped(image);
    ASSERT_NE(mapped.Get(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mapped.Get()), 0x10000000u);

    const std::string index = ResourceBytes(mapped.Get(), L"THEMES_INI", L"TEXTFILE");
    // Four bytes are the two-byte UTF-16 little-endian mark and at least one character after it.
    ASSERT_GE(index.size(), 4u);
    EXPECT_EQ(index.substr(0, 2), std::string("\xFF\xFE"));
    const std::string scheme = ResourceBytes(mapped.Get(), L"LightBlue_ini", L"TEXTFILE");
    ASSERT_GE(scheme.size(), 4u);
    EXPECT_EQ(scheme.substr(0, 2), std::string("\xFF\xFE"));
    const std::string caption = ResourceBytes(mapped.Get(), L"BLUE_FRAMECAPTION_PNG", L"PNG");
    ASSERT_GE(caption.size(), 8u);
    // A PNG signature is eight bytes long and carries the letters at offsets 1 to 3, after one
    // non-text byte.
    EXPECT_EQ(caption.substr(1, 3), "PNG");

    wchar_t name[64] = {};
    // String tables are stored in blocks of 16. Id 5000 lies in block 5000 / 16 + 1 = 313, at
    // position 5000 - 4992 = 8, so this also checks that the block was numbered properly.
    EXPECT_GT(::LoadStringW(mapped.Get(), 5000, name, 64), 0);
    EXPECT_STREQ(name, L"Kinloom Light Blue");
}

TEST(SkinThemeModule, TwoMappingsAreIndependent) {
    const auto image = BuiltThemeModule();
    MappedModule first(image);
    MappedModule second(image);  // the preferred base is taken: mapped elsewhere
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_NE(first.Get(), second.Get());
    // Resource directories hold offsets from their root and data entries hold addresses relative
    // to the module, so a lookup must work at a base other than the preferred one.
    EXPECT_FALSE(ResourceBytes(second.Get(), L"THEMES_INI", L"TEXTFILE").empty());
}

namespace {

// One row of the damage table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The function pointer takes only lambdas without
// captures.
struct DamageCase {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>& image);
};

IMAGE_NT_HEADERS32* Nt(std::vector<std::uint8_t>& image) { return const_cast<IMAGE_NT_HEADERS32*>(NtHeaders(image)); }

// Turns the resource directory's virtual address into a position in the file bytes and steps over
// the directory header to its first entry. With a section at address 0x1000 stored at 0x400,
// address 0x1010 would be found at 0x410. The result is null when no section's stored bytes cover
// the address.
IMAGE_RESOURCE_DIRECTORY_ENTRY* FirstTypeEntry(std::vector<std::uint8_t>& image) {
    IMAGE_NT_HEADERS32* nt = Nt(image);
    const DWORD rva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
    auto* sections = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        if (rva >= sections[i].VirtualAddress && rva < sections[i].VirtualAddress + sections[i].SizeOfRawData) {
            std::uint8_t* dir = image.data() + sections[i].PointerToRawData + (rva - sections[i].VirtualAddress);
            return reinterpret_cast<IMAGE_RESOURCE_DIRECTORY_ENTRY*>(dir + sizeof(IMAGE_RESOURCE_DIRECTORY));
        }
    }
    return nullptr;
}

class DamagedModules : public ::testing::TestWithParam<DamageCase> {};

}  // namespace

TEST_P(DamagedModules, AreRefused) {
    auto image = BuiltThemeModule();
    // Several damages index the bytes or follow the headers, so they need a built image to work
    // on.
    ASSERT_FALSE(image.empty());
    GetParam().damage(image);
    MappedModule mapped(image);
    EXPECT_EQ(mapped.Get(), nullptr);
}

// Many rows pick values that upset 32-bit sums: a raw size of 0xFFFFFE00 added to an offset of
// 0x400 wraps to 0x200. In resource entries the high bit marks a subdirectory or a string name,
// and the other 31 bits are an offset from the root. 0x80000000 alone therefore leads back to the
// root and makes a loop.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedModules,
    ::testing::Values(
        DamageCase{"empty", [](std::vector<std::uint8_t>& i) { i.clear(); }},
        DamageCase{"dosHeaderOnly", [](std::vector<std::uint8_t>& i) { i.resize(64); }},
        DamageCase{"cutInsideTheSectionTable", [](std::vector<std::uint8_t>& i) { i.resize(0x180); }},
        DamageCase{"cutInsideTheResources", [](std::vector<std::uint8_t>& i) { i.resize(i.size() / 2); }},
        DamageCase{"noMz", [](std::vector<std::uint8_t>& i) { i[0] = 'X'; }},
        DamageCase{"negativeLfanew",
                   [](std::vector<std::uint8_t>& i) {
                       const LONG v = -8;
                       std::memcpy(i.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), &v, sizeof(v));
                   }},
        DamageCase{"lfanewPastTheEnd",
                   [](std::vector<std::uint8_t>& i) {
                       // Still positive as a LONG, but adding the 0xF8 bytes of the 32-bit headers
                       // gives 0x800000E8, which no longer fits in one.
                       const LONG v = 0x7FFFFFF0;
                       std::memcpy(i.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), &v, sizeof(v));
                   }},
        DamageCase{"pe32Plus", [](std::vector<std::uint8_t>& i) { Nt(i)->OptionalHeader.Magic = 0x20B; }},
        DamageCase{"noSections", [](std::vector<std::uint8_t>& i) { Nt(i)->FileHeader.NumberOfSections = 0; }},
        DamageCase{"manySections", [](std::vector<std::uint8_t>& i) { Nt(i)->FileHeader.NumberOfSections = 0xFFFF; }},
        DamageCase{"sizeOfImageFourGigabytes",
                   [](std::vector<std::uint8_t>& i) { Nt(i)->OptionalHeader.SizeOfImage = 0xFFFFF000u; }},
        DamageCase{"sizeOfHeadersPastTheImage",
                   [](std::vector<std::uint8_t>& i) { Nt(i)->OptionalHeader.SizeOfHeaders = 0xFFFFFF00u; }},
        DamageCase{"sectionRawRangeOutsideTheResource",
                   [](std::vector<std::uint8_t>& i) { IMAGE_FIRST_SECTION(Nt(i))->PointerToRawData = 0xFFFFFF00u; }},
        DamageCase{"sectionRawSizeWrapsIn32Bits",
                   [](std::vector<std::uint8_t>& i) { IMAGE_FIRST_SECTION(Nt(i))->SizeOfRawData = 0xFFFFFE00u; }},
        DamageCase{"sectionVirtualRangeOutsideTheImage",
                   [](std::vector<std::uint8_t>& i) { IMAGE_FIRST_SECTION(Nt(i))->VirtualAddress = 0x7FFFF000u; }},
        DamageCase{"resourceDirectoryOutsideTheImage",
                   [](std::vector<std::uint8_t>& i) {
                       Nt(i)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress =
                           0xFFFFF000u;
                   }},
        DamageCase{"resourceEntryPointsOutside",
                   [](std::vector<std::uint8_t>& i) { FirstTypeEntry(i)->OffsetToData = 0x80000000u | 0x7FFFFF00u; }},
        DamageCase{"resourceDirectoryPointsIntoItself",
                   [](std::vector<std::uint8_t>& i) { FirstTypeEntry(i)->OffsetToData = 0x80000000u; }},
        DamageCase{"resourceNamePointsOutside",
                   [](std::vector<std::uint8_t>& i) { FirstTypeEntry(i)->Name = 0x80000000u | 0x7FFFFF00u; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinThemeModule, TenThousandMutatedModulesAreRefusedOrRead) {
    const auto original = BuiltThemeModule();
    ASSERT_FALSE(original.empty());
    const std::size_t headerSpan = 0x600;  // the headers and the top of the resource tree
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(217);
    int mapped = 0;
    for (int round = 0; round < 10000; ++round) {
        auto image = original;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f) {
            // About one change in four lands anywhere in the image. The others go to the first
            // 0x600 bytes, where the structures that steer the mapping are.
            const std::size_t at = random() % 4 == 0 ? random() % image.size() : random() % headerSpan;
            image[at] = static_cast<std::uint8_t>(random());
        }
        // A thousand of the rounds also cut the image. The remainder is always smaller than the
        // full size and can be zero.
        if (round % 10 == 0) image.resize(random() % image.size());
        MappedModule module(image);
        if (!module.Get()) continue;
        ++mapped;
        // A module that is read answers the resource functions without fault.
        ResourceBytes(module.Get(), L"THEMES_INI", L"TEXTFILE");
        ResourceBytes(module.Get(), L"LIGHTBLUE_INI", L"TEXTFILE");
        wchar_t name[64];
        ::LoadStringW(module.Get(), 5000, name, 64);
    }
    // The two bounds keep the run meaningful: some images must get as far as the resource calls,
    // and some must be refused.
    EXPECT_GT(mapped, 0);
    EXPECT_LT(mapped, 10000);
}
