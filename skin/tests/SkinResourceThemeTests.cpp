/*
 * Tests how a theme is loaded from a mapped module or a folder, read as lines of text and asked
 * for its pictures. Most tests take a loader from LoaderOnBuiltTheme and call Load with a scheme
 * name before they read lines, create a schema or load a picture. The cache test counts the loads
 * that reach the loader. The last test walks the project's own scheme beside the schema parsed
 * from it and checks that sections, keys and pictures agree.
 */
#include "skin/SkinResourceTheme.h"
#include "skin/tests/SkinTestTheme.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cwctype>
#include <string>

namespace {

using skintest::BuiltThemeModule;
using skintest::MappedModule;

// A loader on the built theme module, the way the manager makes it.
SkinRef<SkinResourceTheme> LoaderOnBuiltTheme() {
    SkinRef<SkinResourceTheme> loader(new SkinResourceTheme());
    MappedModule mapped(BuiltThemeModule());
    // Release hands the module over to the loader, so it outlasts the local object.
    loader->SetMappedModule(mapped.Release());
    return loader;
}

std::string Utf16File(const std::wstring& text) {
    // The two bytes are the UTF-16 little-endian mark. The length is passed explicitly, and the
    // characters follow as raw bytes: three characters make a file of 8 bytes.
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

}  // namespace

TEST(SkinResourceTheme, LoadsTheSchemeFromTheMappedModuleWithoutItsMark) {
    auto loader = LoaderOnBuiltTheme();
    ASSERT_TRUE(loader->Load(nullptr, L"LightBlue.ini"));
    KString first;
    ASSERT_TRUE(loader->ReadSchemeLine(first));
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_NE(first.GetAt(0), wchar_t(0xFEFF));
    // The first character is the semicolon of a comment line, so the mark was dropped and nothing
    // after it was lost.
    EXPECT_EQ(first.GetAt(0), L';');
    EXPECT_TRUE(loader->ThemePath().IsEmpty());
    EXPECT_EQ(loader->SchemeName(), KString(L"LightBlue.ini"));
}

TEST(SkinResourceTheme, AnEmptySchemeNameWithAMappedModuleFails) {
    auto loader = LoaderOnBuiltTheme();
    // A missing name is not replaced by the module's default scheme. Empty and null are treated
    // alike, and no lines can be read afterwards.
    EXPECT_FALSE(loader->Load(nullptr, L""));
    EXPECT_FALSE(loader->Load(nullptr, nullptr));
    KString line;
    EXPECT_FALSE(loader->ReadSchemeLine(line));
}

TEST(SkinResourceTheme, TheDefaultSchemeComesFromTheFileSection) {
    MappedModule mapped(BuiltThemeModule());
    ASSERT_NE(mapped.Get(), nullptr);
    // The default comes back in its resource form, with an underscore where the file name has a
    // dot.
    EXPECT_EQ(SkinResourceTheme::DefaultSchemeOf(mapped.Get()), KString(L"LightBlue_ini"));
    EXPECT_TRUE(SkinResourceTheme::DefaultSchemeOf(nullptr).IsEmpty());
}

TEST(SkinResourceTheme, ResourceNamesOfThemeFiles) {
    EXPECT_EQ(SkinResourceTheme::ResourceNameOf(L"LightBlue.ini"), KString(L"LightBlue_ini"));
    // Backslashes and dots both become underscores, and the case of the letters is kept.
    EXPECT_EQ(SkinResourceTheme::ResourceNameOf(L"BLUE\\FRAMECAPTION.PNG"), KString(L"BLUE_FRAMECAPTION_PNG"));
}

TEST(SkinResourceTheme, PicturesOfTheModuleAreFoundByTheirSchemeNames) {
    auto loader = LoaderOnBuiltTheme();
    ASSERT_TRUE(loader->Load(nullptr, L"LightBlue.ini"));
    // The caller owns the picture it gets, hence the unique_ptr.
    std::unique_ptr<SkinImage> image(loader->LoadImagePart(L"BLUE\\FRAMECAPTION.PNG"));
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->Bitmap(), nullptr);
    EXPECT_GT(image->Width(), 0);
    EXPECT_EQ(loader->LoadImagePart(L"BLUE\\NOSUCHPICTURE.PNG"), nullptr);
}

TEST(SkinResourceTheme, AFolderHoldingTheSchemeIsReadFromDisk) {
    testsupport::ScratchFolder folder(L"skintheme");
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"Scheme.ini"),
                                            Utf16File(L"[Window.Caption]\r\nImageFile = Pics\\Face.png\r\n")));
    ASSERT_TRUE(::CreateDirectoryW(folder.File(L"Pics").c_str(), nullptr));
    // The caption picture of the built theme, copied under the folder.
    auto source = LoaderOnBuiltTheme();
    ASSERT_TRUE(source->Load(nullptr, L"LightBlue.ini"));
    std::unique_ptr<SkinImage> original(source->LoadImagePart(L"Blue\\FrameCaption.png"));
    ASSERT_NE(original, nullptr);
    // The PNG is taken from the resource as stored bytes, because the loaded SkinImage offers a
    // bitmap and not the file.
    HRSRC found = ::FindResourceW(source->Module(), L"BLUE_FRAMECAPTION_PNG", L"PNG");
    ASSERT_NE(found, nullptr);
    // The locked memory belongs to the module and needs no release; the string below takes its own
    // copy.
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(source->Module(), found)));
    const std::string png(bytes, ::SizeofResource(source->Module(), found));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.File(L"Pics\\Face.png"), png));
    // Placed one level above the folder, so the refusals below are tested against a file that
    // really exists.
    ASSERT_TRUE(testsupport::WriteFileBytes(folder.Path() + L"\\..\\outside.png", png));

    SkinRef<SkinResourceTheme> loader(new SkinResourceTheme());
    ASSERT_TRUE(loader->Load(folder.Path().c_str(), L"Scheme.ini"));
    SkinRef<SkinSchema> schema(loader->CreateSchema());
    ASSERT_TRUE(schema);
    // Class 6, part 1 is Window.Caption. The parser stores the file name in upper case, so finding
    // Face.png on disk relies on the file system ignoring case.
    const SkinValue* file = schema->GetValue(6, 1, 0, kSkinPropImageFile);
    ASSERT_NE(file, nullptr);
    std::unique_ptr<SkinImage> image(loader->LoadImagePart(file->text.c_str()));
    ASSERT_NE(image, nullptr);
    // The equal width shows that the picture came from the copied file and was decoded.
    EXPECT_EQ(image->Width(), original->Width());
    // Names that leave the folder are refused, even where a file exists.
    EXPECT_EQ(loader->LoadImagePart(L"..\\outside.png"), nullptr);
    // Goes down into Pics and then up twice, so it ends at the same outside file as the name
    // before.
    EXPECT_EQ(loader->LoadImagePart(L"Pics\\..\\..\\outside.png"), nullptr);
    // This file lies inside the folder; it is refused for being named by an absolute path.
    const std::wstring absolute = folder.File(L"Pics\\Face.png");
    EXPECT_EQ(loader->LoadImagePart(absolute.c_str()), nullptr);
    EXPECT_EQ(loader->LoadImagePart(L"\\Pics\\Face.png"), nullptr);
    EXPECT_EQ(loader->LoadImagePart(L"Pics"), nullptr);  // a folder
    ::DeleteFileW((folder.Path() + L"\\..\\outside.png").c_str());
}

TEST(SkinResourceTheme, AFolderWithoutTheSchemeOrAPathFails) {
    testsupport::ScratchFolder folder(L"skintheme");
    SkinRef<SkinResourceTheme> loader(new SkinResourceTheme());
    // Neither a mapped module nor a folder is there to load from.
    EXPECT_FALSE(loader->Load(nullptr, L"LightBlue.ini"));
    EXPECT_FALSE(loader->Load(folder.Path().c_str(), L"Missing.ini"));
}

TEST(SkinTextCursor, LinesEndAtCarriageReturns) {
    const std::wstring text =
        L"\xFEFF"
        L"one\r\ntwo\rthree";
    // The cursor takes its length in bytes, not characters.
    SkinTextCursor cursor(text.data(), text.size() * sizeof(wchar_t));
    KString line;
    ASSERT_TRUE(cursor.NextLine(line));
    EXPECT_EQ(line, KString(L"one"));
    ASSERT_TRUE(cursor.NextLine(line));
    // The line feed after "one" belongs to that line's end and does not show up at the start of
    // "two".
    EXPECT_EQ(line, KString(L"two"));
    // "three" has no carriage return after it, so it is not given out as a line, and asking again
    // changes nothing.
    EXPECT_FALSE(cursor.NextLine(line));
    EXPECT_FALSE(cursor.NextLine(line));
}

TEST(SkinTextCursor, NeverReadsPastItsEnd) {
    // The carriage return lies just past the odd byte count's last whole unit.
    const wchar_t text[] = L"ab\rcd\r";
    SkinTextCursor odd(text, 5);  // "ab" and half of the CR
    KString line;
    EXPECT_FALSE(odd.NextLine(line));
    // 32 bytes are exactly the 16 characters, without the terminating zero.
    SkinTextCursor noCr(L"no line end here", 32);
    EXPECT_FALSE(noCr.NextLine(line));
    SkinTextCursor bareLf(L"a\nb\r", 8);
    ASSERT_TRUE(bareLf.NextLine(line));
    // A line feed on its own does not end a line and stays in the text.
    EXPECT_EQ(line, KString(L"a\nb"));
}

namespace {

class CountingLoader : public SkinResourceTheme {
public:
    SkinImage* LoadImagePart(const wchar_t* fileName) override {
        // Counted before the load is tried, so failed loads count too.
        ++loads;
        return SkinResourceTheme::LoadImagePart(fileName);
    }
    int loads = 0;
};

}  // namespace

TEST(ThemeImageCache, GivesTheSameImageTwiceAndTriesAFailedNameAgain) {
    // Built by hand, because LoaderOnBuiltTheme returns the base type and the counter would be out
    // of reach.
    SkinRef<CountingLoader> loader(new CountingLoader());
    MappedModule mapped(BuiltThemeModule());
    loader->SetMappedModule(mapped.Release());
    ASSERT_TRUE(loader->Load(nullptr, L"LightBlue.ini"));
    ThemeImageCache cache;
    // The cache keeps the image, so this pointer is not deleted here and is used only before
    // Clear.
    SkinImage* first = cache.Find(loader.Get(), L"BLUE\\PUSHBUTTON.PNG");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Find(loader.Get(), L"BLUE\\PUSHBUTTON.PNG"), first);
    EXPECT_EQ(loader->loads, 1);
    EXPECT_EQ(cache.Find(loader.Get(), L"BLUE\\MISSING.PNG"), nullptr);
    EXPECT_EQ(cache.Find(loader.Get(), L"BLUE\\MISSING.PNG"), nullptr);
    // One load for the push button and two for the missing name: a failure is not remembered,
    // which is also why Count stays at 1.
    EXPECT_EQ(loader->loads, 3);
    EXPECT_EQ(cache.Count(), 1u);
    const SIZE size = cache.Size(loader.Get(), L"BLUE\\PUSHBUTTON.PNG");
    EXPECT_EQ(size.cx, first->Width());
    EXPECT_EQ(cache.Find(nullptr, L"BLUE\\PUSHBUTTON.PNG"), nullptr);
    EXPECT_EQ(cache.Find(loader.Get(), nullptr), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    // The hash multiplies by 33 and adds the next character: 65 * 33 + 66 is 2211, and 2211 % 17
    // gives bucket 1.
    EXPECT_EQ(ThemeImageCache::BucketOf(L"AB"), ((65u * 33u) + 66u) % 17u);
}

// The project's theme read back as the engine reads it.
TEST(ProjectTheme, EverySectionAndPictureIsFoundAndFitsItsFrames) {
    auto loader = LoaderOnBuiltTheme();
    ASSERT_TRUE(loader->Load(nullptr, L"LightBlue.ini"));
    SkinRef<SkinSchema> schema(loader->CreateSchema());
    ASSERT_TRUE(schema);
    ASSERT_TRUE(loader->Load(nullptr, L"LightBlue.ini"));  // again, to walk the lines here
    KString raw;
    SkinSectionName section;
    int sections = 0;
    int keys = 0;
    int pictures = 0;
    while (loader->ReadSchemeLine(raw)) {
        std::wstring line(raw.GetString());
        if (line.empty() || line[0] == L';') continue;
        // Section names are handed to ParseSectionName in upper case, so the whole line is
        // converted before it is split.
        for (wchar_t& c : line) c = static_cast<wchar_t>(towupper(c));
        if (line[0] == L'[') {
            // Drops the first and last character, the brackets: "[GLOBALS]" has 9 characters and
            // leaves 7.
            section = SkinSchema::ParseSectionName(line.substr(1, line.size() - 2));
            EXPECT_TRUE(section.found) << raw.GetString();
            ++sections;
            continue;
        }
        const std::size_t eq = line.find(L'=');
        ASSERT_NE(eq, std::wstring::npos) << raw.GetString();
        std::wstring name = line.substr(0, eq);
        while (!name.empty() && name.back() == L' ') name.pop_back();
        SkinValueKind kind;
        const int property = LookupPropertyId(name.c_str(), &kind);
        EXPECT_NE(property, 0) << raw.GetString();
        // Every key is found again in its bucket of the store.
        const std::uint32_t key = section.Key() + static_cast<std::uint32_t>(property);
        const auto inBucket = schema->Store().KeysInBucket(SkinPropertyStore::BucketOf(key));
        EXPECT_NE(std::find(inBucket.begin(), inBucket.end(), key), inBucket.end()) << raw.GetString();
        ++keys;
        // Picture properties are recognised by their numbers lying between these two. A new one
        // numbered outside that range would not be checked here.
        if (property < kSkinPropImageFile || property > kSkinPropGlyphImageFile) continue;
        const SkinValue* file = schema->GetValue(section.classId, section.part, section.state, property);
        ASSERT_NE(file, nullptr);
        std::unique_ptr<SkinImage> image(loader->LoadImagePart(file->text.c_str()));
        ASSERT_NE(image, nullptr) << raw.GetString();
        ++pictures;
        // Stock pictures must load, but they are not checked as strips of frames.
        if (property == kSkinPropStockImageFile) continue;
        // 1 stands for a section that gives no ImageCount: the whole picture is one frame.
        int count = 1;
        schema->GetInt(section.classId, section.part, section.state, kSkinPropImageCount, &count);
        const SkinValue* layout = schema->GetValue(section.classId, section.part, section.state, kSkinPropImageLayout);
        // 1 is the stored number for the word Horizontal. Without a layout the frames are taken to
        // lie one below the other.
        const bool horizontal = layout && layout->number == 1;
        ASSERT_GT(count, 0);
        const int along = horizontal ? image->Width() : image->Height();
        // The frames must divide the strip evenly: 90 pixels hold 5 frames of 18, while 92 would
        // leave 2 over.
        EXPECT_EQ(along % count, 0) << raw.GetString();
        const int frameWidth = horizontal ? image->Width() / count : image->Width();
        const int frameHeight = horizontal ? image->Height() : image->Height() / count;
        const SkinValue* margins =
            schema->GetValue(section.classId, section.part, section.state, kSkinPropSizingMargins);
        // The order is left, right, top, bottom. Opposite margins together must fit into one
        // frame, not merely into the whole strip.
        if (margins) {
            EXPECT_LE(margins->margins[0] + margins->margins[1], frameWidth) << raw.GetString();
            EXPECT_LE(margins->margins[2] + margins->margins[3], frameHeight) << raw.GetString();
        }
    }
    // Lower bounds, so that a walk that stops early does not pass for a complete one.
    EXPECT_GT(sections, 60);
    EXPECT_GT(keys, 300);
    EXPECT_GT(pictures, 80);
    // Equal only if no line was dropped by the parser and no key is given twice in the same
    // section.
    EXPECT_EQ(schema->Store().Count(), static_cast<std::size_t>(keys));
    EXPECT_TRUE(schema->AlphaEnabled());
}
