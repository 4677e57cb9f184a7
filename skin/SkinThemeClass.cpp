/*
 * Draws and measures the parts of one theme class from the properties in a schema. Callers name a
 * part and a state; the typed getters find each property through a shared cache and use the
 * caller's fallback when it is absent or of another kind. DrawBackground paints a border fill or
 * cuts the state's frame out of an image strip, places or stretches it, and may lay a glyph on
 * top. GetPartSize chooses its image and frame through the same helpers, so measuring follows
 * drawing.
 */
#include "skin/SkinThemeClass.h"

#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "skin/SkinSchemaNames.h"

#include <algorithm>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
// Marks an absent colour: no colour key for images, and no border or no fill in DrawBorderFill.
constexpr COLORREF kNone = CLR_INVALID;
enum { kBgImageFile = 0, kBgBorderFill = 1 };
enum { kTrueSize = 0, kStretch = 1 };
enum { kGlyphNone = 0, kImageGlyph = 1 };

// The kind reported by the lookup is dropped, since each getter states the kind it expects.
int Id(const wchar_t* name) {
    SkinValueKind kind = SkinValueKind::None;
    return LookupPropertyId(name, &kind);
}

int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }

}  // namespace

const SkinThemeClass::Properties& SkinThemeClass::Prop() {
    // The ids are looked up once for all theme classes. The values are positional, so their order
    // has to follow the members of Properties.
    static const Properties p{Id(L"BGTYPE"),          Id(L"IMAGEFILE"),           Id(L"IMAGEFILE1"),
                              Id(L"IMAGEFILE2"),      Id(L"IMAGEFILE3"),          Id(L"IMAGEFILE4"),
                              Id(L"IMAGEFILE5"),      Id(L"GLYPHIMAGEFILE"),      Id(L"SIZINGMARGINS"),
                              Id(L"CONTENTMARGINS"),  Id(L"CAPTIONMARGINS"),      Id(L"IMAGECOUNT"),
                              Id(L"IMAGELAYOUT"),     Id(L"TRANSPARENT"),         Id(L"TRANSPARENTCOLOR"),
                              Id(L"SIZINGTYPE"),      Id(L"TRUESIZESTRETCHMARK"), Id(L"VALIGN"),
                              Id(L"BORDERONLY"),      Id(L"MIRRORIMAGE"),         Id(L"GLYPHTYPE"),
                              Id(L"IMAGESELECTTYPE"), Id(L"BORDERSIZE"),          Id(L"BORDERCOLOR"),
                              Id(L"FILLCOLOR"),       Id(L"GLYPHTRANSPARENT"),    Id(L"CONTENTALIGNMENT"),
                              Id(L"TEXTCOLOR"),       Id(L"TEXTSHADOWTYPE"),      Id(L"TEXTSHADOWOFFSET"),
                              Id(L"TEXTSHADOWCOLOR"), Id(L"UNIFORMSIZING")};
    return p;
}

SkinThemeClass::SkinThemeClass(SkinSchema* schema, const wchar_t* upperName, int classId)
    : m_schema(schema), m_name(upperName), m_classId(classId) {}

SkinThemeClass::~SkinThemeClass() = default;

SkinImage* SkinThemeClass::Image(const wchar_t* fileName) {
    return m_images.Find(m_schema ? m_schema->Loader() : nullptr, fileName);
}

SIZE SkinThemeClass::ImageSize(const wchar_t* fileName) {
    return m_images.Size(m_schema ? m_schema->Loader() : nullptr, fileName);
}

// Returns the property's value when it has the wanted kind, else null. Absent properties are
// cached as null, so a repeated miss does not go back to the schema. The key leaves out the kind,
// which is why a hit checks it again. A value of another kind is returned as null but not cached.
// The entries keep the schema's pointers, so those values must outlive the cache.
const SkinValue* SkinThemeClass::GetCachedValue(SkinValueKind kind, int part, int state, int property) {
    const std::uint32_t key = CacheKey(part, state, property);
    auto& bucket = m_cache[(key >> 4) % kBuckets];
    for (const CacheEntry& e : bucket) {
        if (e.key != key) continue;
        return e.value && e.value->kind == kind ? e.value : nullptr;
    }
    ++m_lookups;
    const SkinValue* value = m_schema ? m_schema->GetValue(m_classId, part, state, property) : nullptr;
    if (!value) {
        bucket.push_back(CacheEntry{key, nullptr});
        return nullptr;
    }
    if (value->kind != kind) return nullptr;
    bucket.push_back(CacheEntry{key, value});
    return value;
}

KString SkinThemeClass::GetString(int part, int state, int property, const wchar_t* fallback) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Text, part, state, property);
    return v ? KString(v->text.c_str()) : KString(fallback ? fallback : L"");
}

int SkinThemeClass::GetInt(int part, int state, int property, int fallback) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Int, part, state, property);
    return v ? v->number : fallback;
}

bool SkinThemeClass::GetBool(int part, int state, int property, bool fallback) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Bool, part, state, property);
    return v ? v->number != 0 : fallback;
}

COLORREF SkinThemeClass::GetColor(int part, int state, int property, COLORREF fallback) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Color, part, state, property);
    return v ? static_cast<COLORREF>(v->number) : fallback;
}

RECT SkinThemeClass::GetRect(int part, int state, int property, int left, int right, int top, int bottom) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Margins, part, state, property);
    // Margins are stored as left, right, top, bottom, while RECT wants left, top, right, bottom:
    // {1, 2, 3, 4} becomes RECT{1, 3, 2, 4}. The fallback parameters follow the stored order.
    if (v) return RECT{v->margins[0], v->margins[2], v->margins[1], v->margins[3]};
    return RECT{left, top, right, bottom};
}

int SkinThemeClass::GetEnum(int part, int state, int property, int fallback) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Enum, part, state, property);
    return v ? v->number : fallback;
}

POINT SkinThemeClass::GetPosition(int part, int state, int property, int x, int y) {
    const SkinValue* v = GetCachedValue(SkinValueKind::Position, part, state, property);
    return v ? v->position : POINT{x, y};
}

SkinThemeClass::Frames SkinThemeClass::FramesOf(int part, int state, SIZE size) {
    const Properties& p = Prop();
    Frames f{};
    // At least one frame, so the divisions below cannot be by zero. A horizontal strip of 50 by 10
    // with 5 frames gives frames of 10 by 10.
    f.count = std::max(1, GetInt(part, state, p.imageCount, 1));
    f.horizontal = GetEnum(part, state, p.imageLayout, 1) == 1;
    f.width = f.horizontal ? size.cx / f.count : size.cx;
    f.height = f.horizontal ? size.cy : size.cy / f.count;
    return f;
}

RECT SkinThemeClass::FrameRect(const Frames& f, int state) const {
    // States count from 1, and one outside the strip uses the first frame. With frames 10 wide in
    // a horizontal strip, state 3 covers x from 20 to 30.
    const int s = state >= 1 && state <= f.count ? state : 1;
    if (f.horizontal) return RECT{(s - 1) * f.width, 0, s * f.width, f.height};
    return RECT{0, (s - 1) * f.height, f.width, s * f.height};
}

KString SkinThemeClass::BackgroundImageName(int part, int state) {
    const Properties& p = Prop();
    // With a glyph type set, the numbered files are left to GlyphImageName and the background
    // keeps the plain image file. Without one, the first numbered file wins if it is named.
    if (GetEnum(part, state, p.imageSelectType, 0) != 0 && GetEnum(part, state, p.glyphType, 0) == kGlyphNone) {
        KString first = GetString(part, state, p.imageFile1, L"");
        if (!first.IsEmpty()) return first;
    }
    return GetString(part, state, p.imageFile, L"");
}

bool SkinThemeClass::DrawBackground(HDC dc, int part, int state, const RECT& rect) {
    if (!dc) return false;
    const Properties& p = Prop();
    const int bgType = GetEnum(part, state, p.bgType, kBgImageFile);
    if (bgType == kBgBorderFill) return DrawBorderFill(dc, part, state, rect);
    // Any other background type counts as handled with nothing painted; false is kept for a null
    // DC or a missing image.
    if (bgType != kBgImageFile) return true;
    const KString name = BackgroundImageName(part, state);
    if (name.IsEmpty()) return false;
    RECT margins = GetRect(part, state, p.sizingMargins, 0, 0, 0, 0);
    SkinImage* image = Image(name);
    if (!image) return false;
    const Frames frames = FramesOf(part, state, image->Size());
    COLORREF transparent = kNone;
    // A colour key is used just for images without an alpha channel, with magenta when the theme
    // names no colour.
    if (!image->HasAlpha() && GetBool(part, state, p.transparent, false))
        transparent = GetColor(part, state, p.transparentColor, kMagenta);
    const int sizingType = GetEnum(part, state, p.sizingType, kStretch);
    RECT dest = rect;
    if (sizingType == kTrueSize) {
        int fw = frames.width, fh = frames.height;
        // With this mark set, a frame larger than the rectangle is limited to it; without it the
        // frame keeps its full size and may reach past the right or bottom edge.
        if (GetInt(part, state, p.trueSizeStretchMark, 0) > 0) {
            fw = std::min(fw, W(rect));
            fh = std::min(fh, H(rect));
        }
        // Centred, but never starting left of the rectangle: a frame 20 wide in 100 starts 40 in.
        // Vertical alignment 2 puts the frame on the bottom edge instead of centring it.
        dest.left = std::max(rect.left, rect.left + (W(rect) - fw) / 2);
        dest.top = GetEnum(part, state, p.vAlign, 0) == 2 ? rect.bottom - fh
                                                          : std::max(rect.top, rect.top + (H(rect) - fh) / 2);
        dest.right = dest.left + fw;
        dest.bottom = dest.top + fh;
        // A true-size frame has no fixed borders to keep while sizing, so Prepare and Draw both
        // get empty margins.
        margins = RECT{};
    }
    const RECT src = FrameRect(frames, state);
    // Parts 7 to 12 of the window class ignore the border-only property, so their inside is drawn
    // too.
    const bool frameSide = m_classId == kSkinClassWindow && part >= 7 && part <= 12;
    const bool borderOnly = !frameSide && GetBool(part, state, p.borderOnly, false);
    image->SetMirror(GetBool(part, state, p.mirrorImage, true));
    image->Prepare(frames.count, frames.horizontal, margins);
    image->Draw(dc, dest, src, margins, transparent, sizingType, borderOnly);
    // Drawn last so that it lies over the background. Its result is ignored: a missing glyph still
    // leaves a drawn background.
    if (GetEnum(part, state, p.glyphType, kGlyphNone) == kImageGlyph) DrawGlyph(dc, part, state, rect);
    return true;
}

bool SkinThemeClass::DrawBorderFill(HDC dc, int part, int state, const RECT& rect) {
    const Properties& p = Prop();
    const int size = GetInt(part, state, p.borderSize, 1);
    const COLORREF border = GetColor(part, state, p.borderColor, kNone);
    const COLORREF fill = GetColor(part, state, p.fillColor, kNone);
    const bool borderOnly = GetBool(part, state, p.borderOnly, false);
    RECT inner = rect;
    if (size > 0 && border != kNone) {
        SkinFillSolidRect(dc, RECT{rect.left, rect.top, rect.right, rect.top + size}, border);
        SkinFillSolidRect(dc, RECT{rect.left, rect.bottom - size, rect.right, rect.bottom}, border);
        // The side strips stop short of the top and bottom ones, so no corner is filled twice. For
        // a 10 by 10 rectangle with size 1, the left strip runs from y 1 to 9.
        SkinFillSolidRect(dc, RECT{rect.left, rect.top + size, rect.left + size, rect.bottom - size}, border);
        SkinFillSolidRect(dc, RECT{rect.right - size, rect.top + size, rect.right, rect.bottom - size}, border);
        ::InflateRect(&inner, -size, -size);
    }
    // The inner rectangle can turn empty or inverted when the border is thicker than half the
    // area, and is then not filled.
    if (fill != kNone && !borderOnly && inner.right > inner.left && inner.bottom > inner.top)
        SkinFillSolidRect(dc, inner, fill);
    return true;
}

// Picks the glyph file that suits the content rectangle. When selection by size is on, files 5
// down to 2 are tried in that order and the first whose single frame fits both ways wins. If none
// fits, the first numbered file is taken without a size test, then the plain image file.
KString SkinThemeClass::GlyphImageName(int part, int state, const RECT& content, const Frames& frames) {
    const Properties& p = Prop();
    if (GetEnum(part, state, p.imageSelectType, 0) != 1) return GetString(part, state, p.glyphImageFile, L"");
    const int bySize[] = {p.imageFile5, p.imageFile4, p.imageFile3, p.imageFile2};
    for (int property : bySize) {
        KString name = GetString(part, state, property, L"");
        if (name.IsEmpty()) continue;
        const SIZE size = ImageSize(name);
        // A named file without a size ends the search with an empty name, so DrawGlyph draws
        // nothing rather than trying the next file.
        if (size.cx == 0 && size.cy == 0) return KString();
        const int fw = frames.horizontal ? size.cx / frames.count : size.cx;
        const int fh = frames.horizontal ? size.cy : size.cy / frames.count;
        if (W(content) >= fw && H(content) >= fh) return name;
    }
    KString first = GetString(part, state, p.imageFile1, L"");
    return first.IsEmpty() ? GetString(part, state, p.imageFile, L"") : first;
}

bool SkinThemeClass::DrawGlyph(HDC dc, int part, int state, const RECT& rect) {
    const Properties& p = Prop();
    // The size is not known before a file is chosen; the frame count and direction are all that
    // GlyphImageName needs from this.
    const Frames layout = FramesOf(part, state, SIZE{0, 0});
    const RECT cm = GetRect(part, state, p.contentMargins, 0, 0, 0, 0);
    const RECT content{rect.left + cm.left, rect.top + cm.top, rect.right - cm.right, rect.bottom - cm.bottom};
    const KString name = GlyphImageName(part, state, content, layout);
    if (name.IsEmpty()) return false;
    SkinImage* image = Image(name);
    if (!image) return false;
    const Frames frames = FramesOf(part, state, image->Size());
    COLORREF transparent = kNone;
    if (!image->HasAlpha() && GetBool(part, state, p.glyphTransparent, false))
        transparent = GetColor(part, state, p.transparentColor, kMagenta);
    const int left = (content.left + content.right - frames.width) / 2;
    // The top is held at the content's top edge when the glyph is too tall: content from 0 to 10
    // and a frame 16 high give -3, raised to 0. The left position has no such limit.
    const int top = std::max<int>(content.top, (content.top + content.bottom - frames.height) / 2);
    const RECT dest{left, top, left + frames.width, top + frames.height};
    image->Draw(dc, dest, FrameRect(frames, state), RECT{}, transparent, kTrueSize, false);
    return true;
}

bool SkinThemeClass::GetPartSize(int part, int state, const RECT* rect, int sizeType, SIZE* out) {
    const Properties& p = Prop();
    // Border fills have no image to measure, so the caller gets false and its output stays
    // untouched.
    if (GetEnum(part, state, p.bgType, kBgImageFile) != kBgImageFile) return false;
    const KString name = BackgroundImageName(part, state);
    if (name.IsEmpty()) return false;
    SkinImage* image = Image(name);
    if (!image) return false;
    const Frames frames = FramesOf(part, state, image->Size());
    const bool trueSize = GetEnum(part, state, p.sizingType, kStretch) == kTrueSize;
    // A null output just asks whether the part has an image that can be measured.
    if (!out) return true;
    // Size type 1 gives the frame's own size. Type 2 gives it for true-size parts and otherwise
    // the caller's rectangle, or zero without one. Other types leave the output as it was and
    // still return true.
    if (sizeType == 1 || (sizeType == 2 && trueSize)) {
        *out = SIZE{frames.width, frames.height};
    } else if (sizeType == 2) {
        *out = rect ? SIZE{W(*rect), H(*rect)} : SIZE{0, 0};
        // Uniform sizing keeps the height and derives the width from the frame's proportions: a 20
        // by 10 frame at height 30 becomes 60 wide.
        if (GetBool(part, state, p.uniformSizing, false) && frames.height)
            out->cx = ::MulDiv(out->cy, frames.width, frames.height);
    }
    return true;
}

int SkinThemeClass::DrawText(HDC dc, int part, int state, const wchar_t* text, UINT format, const RECT& rect) {
    // The result is 1 on every path, even when nothing is drawn, so it tells the caller nothing
    // about success.
    if (!dc || !text) return 1;
    const Properties& p = Prop();
    ::SetBkMode(dc, TRANSPARENT);
    const RECT cm = GetRect(part, state, p.captionMargins, 0, 0, 0, 0);
    // The caption margins narrow the text at the left and right; their top and bottom values are
    // not used.
    RECT r{rect.left + cm.left, rect.top, rect.right - cm.right, rect.bottom};
    if (GetEnum(part, state, p.contentAlignment, 0) == 1) format |= DT_CENTER;
    // Without a theme colour the text keeps the colour already set in the DC. The DC is left with
    // this colour and a transparent background mode on return.
    const COLORREF colour = GetColor(part, state, p.textColor, ::GetTextColor(dc));
    ::SetTextColor(dc, colour);
    const POINT offset = GetPosition(part, state, p.textShadowOffset, 0, 0);
    // A shadow with no offset would be hidden under the text, so it is skipped. It is drawn before
    // the text, and the text colour is then put back.
    if (GetEnum(part, state, p.textShadowType, 0) == 1 && (offset.x || offset.y)) {
        ::SetTextColor(dc, GetColor(part, state, p.textShadowColor, kNone));
        RECT shadow = r;
        ::OffsetRect(&shadow, offset.x, offset.y);
        ::DrawTextW(dc, text, -1, &shadow, format);
        ::SetTextColor(dc, colour);
    }
    ::DrawTextW(dc, text, -1, &r, format);
    return 1;
}
