/*
 * Supplies a theme's scheme text and images from a mapped module, a theme library or plain files
 * in a folder. Load picks the source and has to succeed before CreateSchema, whose parser is
 * handed this loader to read from. m_module records the choice for later: when it is set, images
 * come from resources, otherwise from files under the theme path. ThemeImageCache sits on top and
 * keeps each loaded image under its file name.
 */
#include "skin/SkinResourceTheme.h"

#include "skin/SkinThemeModule.h"

#include <cwchar>
#include <new>

// Nothing is copied, so the text must outlive the cursor. The byte count is halved to characters,
// which drops an odd last byte, and a leading byte order mark is skipped.
SkinTextCursor::SkinTextCursor(const void* text, std::size_t bytes) {
    if (!text) return;
    m_cursor = static_cast<const wchar_t*>(text);
    m_end = m_cursor + bytes / sizeof(wchar_t);
    if (m_cursor < m_end && *m_cursor == 0xFEFF) ++m_cursor;
}

// A line ends at a carriage return, and a line feed right after it is swallowed; a line feed on
// its own stays part of the line.
bool SkinTextCursor::NextLine(KString& line) {
    if (!m_cursor) return false;
    const wchar_t* cr = m_cursor;
    while (cr < m_end && *cr != L'\r') ++cr;
    if (cr >= m_end) {
        m_cursor = m_end;
        return false;
    }
    line = KString(m_cursor, static_cast<int>(cr - m_cursor));
    m_cursor = cr + 1;
    if (m_cursor < m_end && *m_cursor == L'\n') ++m_cursor;
    return true;
}

SkinResourceTheme::~SkinResourceTheme() {
    // Close must come before the unmapping, because it compares m_module with m_mapped and drops
    // the cursor into the module's text.
    Close();
    UnmapResourceModule(m_mapped);
}

void SkinResourceTheme::SetMappedModule(HMODULE base) {
    // Passing the same base again changes nothing. A different one first closes a theme still
    // being read from the old mapping, whose memory is about to go.
    if (m_mapped && m_mapped != base) {
        if (m_module == m_mapped) Close();
        UnmapResourceModule(m_mapped);
    }
    m_mapped = base;
}

void SkinResourceTheme::Close() {
    m_disk.reset();
    // Dropped before the library is freed, since the cursor points into its memory.
    m_text = SkinTextCursor();
    if (m_module) {
        // A mapped module stays for the next scheme read; it goes with the loader.
        if (m_module != m_mapped) ::FreeLibrary(m_module);
        m_module = nullptr;
    }
}

// Resource names use underscores for dots and backslashes, so "Blue\Button.bmp" is looked up as
// "Blue_Button_bmp".
KString SkinResourceTheme::ResourceNameOf(const wchar_t* fileName) {
    KString name(fileName ? fileName : L"");
    name.ReplaceChar(L'.', L'_');
    name.ReplaceChar(L'\\', L'_');
    return name;
}

// Accepts only names that stay below the theme folder. A leading slash, a colon anywhere or a part
// that is exactly ".." is refused: "a\..\b" fails, while "a..b\c.bmp" passes.
bool SkinResourceTheme::IsConfinedName(const wchar_t* name) {
    if (!name || !*name || name[0] == L'\\' || name[0] == L'/') return false;
    const wchar_t* part = name;
    for (const wchar_t* p = name;; ++p) {
        if (*p == L':') return false;
        if (*p == L'\\' || *p == L'/' || *p == L'\0') {
            if (p - part == 2 && part[0] == L'.' && part[1] == L'.') return false;
            if (*p == L'\0') return true;
            part = p + 1;
        }
    }
}

// The first "[File." section names the default scheme, so "[File.NormalBlue]" gives
// "NormalBlue_ini". Resource text need not end in a null, so both searches stop at the size the
// system reports.
KString SkinResourceTheme::DefaultSchemeOf(HMODULE module) {
    HRSRC found = module ? ::FindResourceW(module, L"THEMES_INI", L"TEXTFILE") : nullptr;
    if (!found) return KString();
    const auto* text = static_cast<const wchar_t*>(::LockResource(::LoadResource(module, found)));
    if (!text) return KString();
    const wchar_t* end = text + ::SizeofResource(module, found) / sizeof(wchar_t);
    static const wchar_t kMarker[] = L"[File.";
    const std::size_t markerLength = 6;
    for (const wchar_t* p = text; p + markerLength <= end; ++p) {
        if (std::wmemcmp(p, kMarker, markerLength) != 0) continue;
        const wchar_t* name = p + markerLength;
        for (const wchar_t* q = name; q < end; ++q)
            if (*q == L']') return KString(name, static_cast<int>(q - name)) + L"_ini";
        return KString();  // no "]" before the end of the resource
    }
    return KString();
}

bool SkinResourceTheme::Load(const wchar_t* themePath, const wchar_t* schemeName) {
    Close();
    m_themePath = themePath ? themePath : L"";
    m_schemeName = schemeName ? schemeName : L"";
    HMODULE module = nullptr;
    if (m_mapped) {
        if (m_schemeName.IsEmpty()) return false;
        module = m_mapped;
    } else {
        if (m_themePath.IsEmpty()) return false;
        // If this names an existing file, the theme is a folder of plain files. A file that exists
        // but can't be opened ends the load instead of being tried as a library.
        const KString candidate = m_themePath + L"\\" + m_schemeName;
        const DWORD attributes = ::GetFileAttributesW(candidate);
        if (!m_schemeName.IsEmpty() && attributes != INVALID_FILE_ATTRIBUTES &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            m_disk = std::make_unique<KTextFile>();
            if (m_disk->OpenRead(candidate)) return true;
            m_disk.reset();
            return false;
        }
        // A theme library is read as data: its code never runs in this process.
        module = ::LoadLibraryExW(m_themePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) return false;
    }
    // Stored before the lookups that can fail, so the next Close frees the library even when Load
    // returns false.
    m_module = module;
    const KString resourceName = m_schemeName.IsEmpty() ? DefaultSchemeOf(module) : ResourceNameOf(m_schemeName);
    if (resourceName.IsEmpty()) return false;
    HRSRC found = ::FindResourceW(module, resourceName, L"TEXTFILE");
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return false;
    m_text = SkinTextCursor(data, ::SizeofResource(module, found));
    return true;
}

bool SkinResourceTheme::ReadSchemeLine(KString& line) {
    if (m_disk) {
        if (m_disk->ReadLine(line)) return true;
        // The file is dropped as soon as its lines run out, not held until Close.
        m_disk.reset();
        return false;
    }
    return m_text.NextLine(line);
}

// The caller owns the returned image. A null result covers an empty name, a refused path, a
// missing file and a failed decode alike.
SkinImage* SkinResourceTheme::LoadImagePart(const wchar_t* fileName) {
    if (!fileName || !*fileName) return nullptr;
    auto image = std::make_unique<SkinImage>();
    if (m_module) {
        if (!image->LoadFromResource(m_module, ResourceNameOf(fileName))) return nullptr;
        return image.release();
    }
    if (m_themePath.IsEmpty() || !IsConfinedName(fileName)) return nullptr;
    const KString path = m_themePath + L"\\" + fileName;
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
    if (!image->LoadFromFile(path)) return nullptr;
    return image.release();
}

SkinSchema* SkinResourceTheme::CreateSchema() {
    auto* schema = new (std::nothrow) SkinSchema();
    if (schema) {
        schema->SetLoader(this);
        schema->Parse(*this);
    }
    return schema;
}

unsigned ThemeImageCache::BucketOf(const wchar_t* name) {
    // The hash wraps at 32 bits by design of unsigned arithmetic; "ab" gives 97 * 33 + 98 = 3299
    // before the remainder picks the bucket.
    std::uint32_t h = 0;
    for (const wchar_t* p = name; p && *p; ++p) h = h * 33u + static_cast<std::uint16_t>(*p);
    return h % kBuckets;
}

// The key is the name alone, not the loader, so the cache must be cleared before it serves another
// theme. The cache keeps ownership, and a returned pointer stays good until Clear.
SkinImage* ThemeImageCache::Find(SkinResourceTheme* loader, const wchar_t* fileName) {
    if (!loader || !fileName) return nullptr;
    auto& bucket = m_buckets[BucketOf(fileName)];
    for (Entry& e : bucket)
        if (::lstrcmpW(e.name, fileName) == 0) return e.image.get();
    std::unique_ptr<SkinImage> image(loader->LoadImagePart(fileName));
    if (!image) return nullptr;  // tried again on the next request
    bucket.push_back(Entry{KString(fileName), std::move(image)});
    return bucket.back().image.get();
}

// Asking for a size loads and caches the image; a missing one measures 0 by 0.
SIZE ThemeImageCache::Size(SkinResourceTheme* loader, const wchar_t* fileName) {
    const SkinImage* image = Find(loader, fileName);
    return image ? SIZE{image->Width(), image->Height()} : SIZE{0, 0};
}

void ThemeImageCache::Clear() {
    for (auto& bucket : m_buckets) bucket.clear();
}

std::size_t ThemeImageCache::Count() const {
    std::size_t n = 0;
    for (const auto& bucket : m_buckets) n += bucket.size();
    return n;
}
