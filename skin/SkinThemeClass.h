#pragma once
// One class of the theme (WINDOW, BUTTON, SCROLLBAR, ...) over a schema: typed
// property questions for a part and state answered from a cache that also
// remembers misses, and the drawing of a part's background, glyph and text
// from those properties and the class's pictures. The theme-handle
// replacements hand these objects out as theme handles.
//
// Owned by the schema's class map and deleted with the schema, never by its
// users; a theme load makes a new schema, so older handles stop being
// recognised (SkinManager::IsThemeClass).
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "skin/SkinResourceTheme.h"
#include "skin/SkinSchema.h"

#include <cstdint>
#include <vector>

class SkinImage;

class SkinThemeClass {
public:
    // Property numbers of the drawing, resolved by name once.
    struct Properties;
    static const Properties& Prop();

    SkinThemeClass(SkinSchema* schema, const wchar_t* upperName, int classId);
    virtual ~SkinThemeClass();
    SkinThemeClass(const SkinThemeClass&) = delete;
    SkinThemeClass& operator=(const SkinThemeClass&) = delete;

    SkinSchema* Schema() const { return m_schema; }
    const KString& Name() const { return m_name; }
    int ClassId() const { return m_classId; }
    ThemeImageCache& Images() { return m_images; }
    // The picture of that file name through the schema's loader, or null.
    SkinImage* Image(const wchar_t* fileName);
    SIZE ImageSize(const wchar_t* fileName);

    static constexpr std::uint32_t CacheKey(int part, int state, int property) {
        return static_cast<std::uint32_t>(property) + static_cast<std::uint32_t>(state) * (1u << 20) +
               static_cast<std::uint32_t>(part) * (1u << 14);
    }
    // The value when stored with that kind (through the schema's fallbacks
    // on the first question only), else null.
    const SkinValue* GetCachedValue(SkinValueKind kind, int part, int state, int property);
    // How often the schema's fallback walk ran for this class.
    std::size_t SchemaLookups() const { return m_lookups; }

    KString GetString(int part, int state, int property, const wchar_t* fallback);
    int GetInt(int part, int state, int property, int fallback);
    bool GetBool(int part, int state, int property, bool fallback);
    COLORREF GetColor(int part, int state, int property, COLORREF fallback);
    // Margins as a rectangle holding the left, top, right and bottom widths.
    RECT GetRect(int part, int state, int property, int left, int right, int top, int bottom);
    int GetEnum(int part, int state, int property, int fallback);
    POINT GetPosition(int part, int state, int property, int x, int y);

    // False when a needed picture is missing; a part drawn as nothing is true.
    bool DrawBackground(HDC dc, int part, int state, const RECT& rect);
    int DrawText(HDC dc, int part, int state, const wchar_t* text, UINT format, const RECT& rect);
    // sizeType 1: the frame's own size; 2: the size drawn into rect.
    bool GetPartSize(int part, int state, const RECT* rect, int sizeType, SIZE* out);

private:
    struct Frames {
        int count;
        bool horizontal;
        int width;
        int height;
    };
    Frames FramesOf(int part, int state, SIZE imageSize);
    RECT FrameRect(const Frames& f, int state) const;
    KString BackgroundImageName(int part, int state);
    KString GlyphImageName(int part, int state, const RECT& content, const Frames& frames);
    bool DrawBorderFill(HDC dc, int part, int state, const RECT& rect);
    bool DrawGlyph(HDC dc, int part, int state, const RECT& rect);

    SkinSchema* m_schema;
    KString m_name;
    int m_classId;
    ThemeImageCache m_images;
    struct CacheEntry {
        std::uint32_t key;
        const SkinValue* value;  // null: a miss remembered
    };
    static constexpr unsigned kBuckets = 199;
    std::vector<CacheEntry> m_cache[kBuckets];
    std::size_t m_lookups = 0;
};

struct SkinThemeClass::Properties {
    int bgType, imageFile, imageFile1, imageFile2, imageFile3, imageFile4, imageFile5, glyphImageFile;
    int sizingMargins, contentMargins, captionMargins, imageCount, imageLayout, transparent, transparentColor;
    int sizingType, trueSizeStretchMark, vAlign, borderOnly, mirrorImage, glyphType, imageSelectType;
    int borderSize, borderColor, fillColor, glyphTransparent, contentAlignment, textColor, textShadowType;
    int textShadowOffset, textShadowColor, uniformSizing;
};
