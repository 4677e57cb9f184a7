#pragma once
// The theme loader: finds a theme's scheme INI and its pictures in a theme
// module mapped from the program's resources (the normal case), in a theme
// library given by its path (loaded as data only, its code never runs), or in
// a theme folder on disk (the pictures then stay below that folder).
#include "framework/KString.h"
#include "framework/KTextFile.h"
#include "framework/KWin32.h"
#include "skin/SkinImage.h"
#include "skin/SkinRefObject.h"
#include "skin/SkinSchema.h"

#include <memory>
#include <vector>

// Lines of a UTF-16 text in memory: each ends at a carriage return (a line
// feed after it is skipped); a text after the last carriage return is never
// returned, and nothing at or past the end is read.
class SkinTextCursor {
public:
    SkinTextCursor() = default;
    // bytes is rounded down to whole UTF-16 units; a leading U+FEFF is skipped.
    SkinTextCursor(const void* text, std::size_t bytes);
    bool NextLine(KString& line);
    bool IsOpen() const { return m_cursor != nullptr; }

private:
    const wchar_t* m_cursor = nullptr;
    const wchar_t* m_end = nullptr;
};

class SkinResourceTheme : public SkinRefObject, public SkinSchemeSource {
public:
    SkinResourceTheme() = default;

    // Hands over a view made by MapResourceModule; the loader unmaps it.
    void SetMappedModule(HMODULE base);
    // Closes what was open and opens the scheme (null counts as empty).
    virtual bool Load(const wchar_t* themePath, const wchar_t* schemeName);
    bool ReadSchemeLine(KString& line) override;
    virtual void Close();
    // A new image owned by the caller, or null.
    virtual SkinImage* LoadImagePart(const wchar_t* fileName);
    // A new schema parsed from this loader's scheme, or null.
    virtual SkinSchema* CreateSchema();

    KString ThemePath() const { return m_themePath; }
    KString SchemeName() const { return m_schemeName; }
    HMODULE Module() const { return m_module; }

    // The scheme resource named in the module's THEMES_INI by its first
    // "[File.NAME]" section (NAME + "_ini"), or empty.
    static KString DefaultSchemeOf(HMODULE module);
    // "." and "\" turned into "_": the resource name of a theme file.
    static KString ResourceNameOf(const wchar_t* fileName);
    // A relative name that stays below its folder: no "..", drive or root.
    static bool IsConfinedName(const wchar_t* name);

protected:
    ~SkinResourceTheme() override;

private:
    SkinTextCursor m_text;
    HMODULE m_module = nullptr;
    HMODULE m_mapped = nullptr;
    KString m_themePath;
    KString m_schemeName;
    std::unique_ptr<KTextFile> m_disk;
};

// The images of one theme class by file name (17 buckets, exact names); the
// cache owns them.
class ThemeImageCache {
public:
    static constexpr unsigned kBuckets = 17;
    static unsigned BucketOf(const wchar_t* name);

    ThemeImageCache() = default;
    ThemeImageCache(const ThemeImageCache&) = delete;
    ThemeImageCache& operator=(const ThemeImageCache&) = delete;

    // The cached image, else one the loader makes (kept only when it made one).
    SkinImage* Find(SkinResourceTheme* loader, const wchar_t* fileName);
    SIZE Size(SkinResourceTheme* loader, const wchar_t* fileName);
    void Clear();
    std::size_t Count() const;

private:
    struct Entry {
        KString name;
        std::unique_ptr<SkinImage> image;
    };
    std::vector<Entry> m_buckets[kBuckets];
};
