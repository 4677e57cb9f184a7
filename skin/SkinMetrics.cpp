#include "skin/SkinMetrics.h"

#include "skin/SkinApiHook.h"

#include "skin/SkinManager.h"
#include "skin/SkinSchema.h"

#include <cstddef>
#include <cstdint>

namespace {

// The system's answers, never the replacements' (the import hooks route the
// engine's own imported calls to them too).
int SystemMetric(int index) { return SkinSystemFn(kHookGetSystemMetrics, &::GetSystemMetrics)(index); }
BOOL SystemDelete(HGDIOBJ object) { return SkinSystemFn(kHookDeleteObject, &::DeleteObject)(object); }

}  // namespace

namespace {

const COLORREF kDefaultColours[SkinMetrics::kColours] = {
    RGB(192, 192, 192), RGB(58, 110, 165),  RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(180, 180, 180), RGB(0, 0, 255),     RGB(16, 132, 208),  RGB(181, 181, 181), RGB(0, 0, 128),
    RGB(192, 192, 192),
};

// The short form of NONCLIENTMETRICSW (before iPaddedBorderWidth) and the full one.
constexpr UINT kShortNonClientMetrics = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
static_assert(kShortNonClientMetrics == 500, "NONCLIENTMETRICSW without the padded border is 500 bytes");
static_assert(sizeof(NONCLIENTMETRICSW) == 504, "NONCLIENTMETRICSW with the padded border is 504 bytes");

HFONT FontOf(const LOGFONTW& font) { return ::CreateFontIndirectW(&font); }

// The current schema's metrics, or null.
SkinMetrics* CurrentMetrics() {
    SkinManager* manager = GetSkinManager();
    SkinSchema* schema = manager ? manager->Schema() : nullptr;
    return schema ? schema->Metrics() : nullptr;
}

// The metrics while the theme is active.
SkinMetrics* ActiveMetrics() {
    SkinManager* manager = GetSkinManager();
    return manager && manager->IsThemeActive() ? CurrentMetrics() : nullptr;
}

bool AnswersSizes(const SkinMetrics* metrics) {
    SkinManager* manager = GetSkinManager();
    const int all = SkinManager::kMetrics | SkinManager::kFrames | SkinManager::kColours;
    return metrics && manager && !metrics->IsReloading() && (manager->Features() & all) == all;
}

}  // namespace

COLORREF SkinMetrics::DefaultColour(int index) {
    return index >= 0 && index < kColours ? kDefaultColours[index] : CLR_INVALID;
}

SkinMetrics::SkinMetrics(SkinSchema* schema) : m_schema(schema) {
    for (COLORREF& c : m_colours) c = CLR_INVALID;
}

SkinMetrics::~SkinMetrics() {
    DeleteFonts();
    for (HBRUSH& b : m_brushes)
        if (b) SystemDelete(b);
    for (HBRUSH b : {m_faceBrush, m_textureBrush, m_windowBrush})
        if (b) SystemDelete(b);
}

void SkinMetrics::DeleteFonts() {
    for (HFONT* f : {&m_captionFont, &m_menuFont, &m_smallCaptionFont}) {
        if (*f) SystemDelete(*f);
        *f = nullptr;
    }
}

void SkinMetrics::Reload(int features) {
    if (!m_schema) {
        for (int i = 0; i < kColours; ++i) {
            m_colours[i] = SkinSystemFn(kHookGetSysColor, &::GetSysColor)(i);
            if (m_brushes[i]) SystemDelete(m_brushes[i]);
            m_brushes[i] = nullptr;
        }
        return;
    }
    m_reloading = true;
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = kShortNonClientMetrics;
    SkinSystemFn(kHookSystemParametersInfoW, &::SystemParametersInfoW)(SPI_GETNONCLIENTMETRICS, kShortNonClientMetrics,
                                                                       &ncm, 0);
    LOGFONTW caption = ncm.lfCaptionFont;
    LOGFONTW small = ncm.lfSmCaptionFont;
    LOGFONTW menu = ncm.lfMenuFont;
    int border = 0;
    m_borderWidth =
        SkinSystemFn(kHookSystemParametersInfoW, &::SystemParametersInfoW)(SPI_GETBORDER, 0, &border, 0) ? border : 1;
    m_cxBorder = SystemMetric(SM_CXBORDER);
    m_cyBorder = SystemMetric(SM_CYBORDER);
    m_cxEdge = SystemMetric(SM_CXEDGE);
    m_cyEdge = SystemMetric(SM_CYEDGE);
    m_cxHScroll = SystemMetric(SM_CXHSCROLL);
    m_cyHScroll = SystemMetric(SM_CYHSCROLL);
    m_cxVScroll = SystemMetric(SM_CXVSCROLL);
    m_cyVScroll = SystemMetric(SM_CYVSCROLL);
    m_captionHeight = m_systemCaptionHeight = SystemMetric(SM_CYCAPTION);
    m_smallCaptionHeight = m_systemSmallCaptionHeight = SystemMetric(SM_CYSMCAPTION);
    m_systemCxVScroll = m_cxVScroll;
    if (features & SkinManager::kMetrics) {
        int value = 0;
        m_captionHeight = (m_schema->GetInt(kSkinClassSysMetrics, 0, 0, kSkinPropCaptionBarHeight, &value) == S_OK
                               ? value
                               : m_systemCaptionHeight) +
                          1;
        m_smallCaptionHeight =
            (m_schema->GetInt(kSkinClassSysMetrics, 0, 0, kSkinPropSmCaptionBarHeight, &value) == S_OK
                 ? value
                 : m_systemSmallCaptionHeight) +
            1;
        if (m_schema->GetInt(kSkinClassSysMetrics, 0, 0, kSkinPropScrollbarWidth, &value) == S_OK && value > 0)
            m_cxVScroll = m_cxHScroll = value;
        if (m_schema->GetInt(kSkinClassSysMetrics, 0, 0, kSkinPropScrollbarHeight, &value) == S_OK && value > 0)
            m_cyVScroll = m_cyHScroll = value;
        m_schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropCaptionFont, &caption);
        m_schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropSmallCaptionFont, &small);
        m_schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropMenuFont, &menu);
    }
    DeleteFonts();
    m_captionFont = FontOf(caption);
    m_smallCaptionFont = FontOf(small);
    m_menuFont = FontOf(menu);
    for (int i = 0; i < kColours; ++i) {
        COLORREF colour = kDefaultColours[i];
        m_schema->GetColor(kSkinClassSysMetrics, 0, 0, kSkinPropFirstSysColor + i, &colour);
        if (colour != m_colours[i] || !m_brushes[i]) {
            if (m_brushes[i]) SystemDelete(m_brushes[i]);
            m_brushes[i] = ::CreateSolidBrush(colour);
            m_colours[i] = colour;
        }
    }
    m_edges[0] = m_colours[COLOR_3DLIGHT];
    m_edges[1] = m_colours[COLOR_BTNHIGHLIGHT];
    m_edges[2] = m_colours[COLOR_BTNSHADOW];
    m_edges[3] = m_colours[COLOR_3DDKSHADOW];
    for (HBRUSH* b : {&m_faceBrush, &m_textureBrush, &m_windowBrush}) {
        if (*b) SystemDelete(*b);
        *b = nullptr;
    }
    m_textureTried = false;
    m_faceBrush = ::CreateSolidBrush(m_colours[COLOR_BTNFACE]);
    m_windowBrush = ::CreateSolidBrush(m_colours[COLOR_WINDOW]);
    m_reloading = false;
}

void SkinMetrics::SetTextureBrush(HBRUSH brush) {
    if (m_textureBrush && m_textureBrush != brush) SystemDelete(m_textureBrush);
    m_textureBrush = brush;
    m_textureTried = true;
}

COLORREF SkinMetrics::GetColor(int index) const {
    return index >= 0 && index < kColours ? m_colours[index] : CLR_INVALID;
}

HBRUSH SkinMetrics::GetBrush(int index) const { return index >= 0 && index < kColours ? m_brushes[index] : nullptr; }

bool SkinMetrics::IsOwnBrush(HGDIOBJ handle) const {
    if (!handle || ::GetObjectType(handle) != OBJ_BRUSH) return false;
    for (HBRUSH b : {m_faceBrush, m_textureBrush, m_windowBrush})
        if (b == handle) return true;
    for (HBRUSH b : m_brushes)
        if (b == handle) return true;
    return false;
}

int SkinMetrics::Metric(int index) const {
    switch (index) {
    case SM_CXVSCROLL:
        return m_cxVScroll;
    case SM_CYHSCROLL:
        return m_cyHScroll;
    case SM_CYCAPTION:
        return m_captionHeight;
    case SM_CXBORDER:
        return m_cxBorder;
    case SM_CYBORDER:
        return m_cyBorder;
    case SM_CYVSCROLL:
        return m_cyVScroll;
    case SM_CXHSCROLL:
        return m_cxHScroll;
    case SM_CXEDGE:
        return m_cxEdge;
    case SM_CYEDGE:
        return m_cyEdge;
    case SM_CYSMCAPTION:
        return m_smallCaptionHeight;
    default:
        return SystemMetric(index);
    }
}

DWORD WINAPI SkinGetSysColor(int index) {
    if (SkinMetrics* metrics = ActiveMetrics()) {
        const COLORREF colour = metrics->GetColor(index);
        if (index >= 0 && index <= 30 && colour != CLR_INVALID && !metrics->IsReloading()) return colour;
    }
    return SkinSystemFn(kHookGetSysColor, &::GetSysColor)(index);
}

HBRUSH WINAPI SkinGetSysColorBrush(int index) {
    if (SkinMetrics* metrics = ActiveMetrics())
        if (index >= 1 && index <= 30 && !metrics->IsReloading())
            if (HBRUSH brush = metrics->GetBrush(index)) return brush;
    return SkinSystemFn(kHookGetSysColorBrush, &::GetSysColorBrush)(index);
}

int WINAPI SkinFillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (SkinMetrics* metrics = ActiveMetrics())
        if (value >= 1 && value <= 30 && !metrics->IsReloading())
            if (HBRUSH own = metrics->GetBrush(static_cast<int>(value) - 1)) brush = own;
    return SkinSystemFn(kHookFillRect, &::FillRect)(dc, rect, brush);
}

BOOL WINAPI SkinDeleteObject(HGDIOBJ object) {
    // Also while the theme is inactive: a brush of the metrics stays alive.
    if (SkinMetrics* metrics = CurrentMetrics())
        if (metrics->IsOwnBrush(object)) return FALSE;
    return SystemDelete(object);
}

int WINAPI SkinGetSystemMetrics(int index) {
    SkinMetrics* metrics = ActiveMetrics();
    if (!AnswersSizes(metrics)) return SystemMetric(index);
    return metrics->Metric(index);
}

BOOL WINAPI SkinSystemParametersInfoW(UINT action, UINT param, void* buffer, UINT flags) {
    const BOOL result =
        SkinSystemFn(kHookSystemParametersInfoW, &::SystemParametersInfoW)(action, param, buffer, flags);
    SkinMetrics* metrics = ActiveMetrics();
    if (!result || !buffer || !AnswersSizes(metrics)) return result;
    SkinSchema* schema = metrics->Schema();
    if (action == SPI_GETICONTITLELOGFONT && param == sizeof(LOGFONTW)) {
        schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropIconTitleFont, static_cast<LOGFONTW*>(buffer));
    } else if (action == SPI_GETNONCLIENTMETRICS) {
        auto* ncm = static_cast<NONCLIENTMETRICSW*>(buffer);
        // Both forms of the structure carry the fonts at the same places.
        if (ncm->cbSize == kShortNonClientMetrics || ncm->cbSize == sizeof(NONCLIENTMETRICSW)) {
            schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropMenuFont, &ncm->lfMenuFont);
            schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropStatusFont, &ncm->lfStatusFont);
            schema->GetFont(kSkinClassSysMetrics, 0, 0, kSkinPropCaptionFont, &ncm->lfCaptionFont);
        }
    }
    return result;
}

COLORREF SkinGetThemeSysColor(int colourId) {
    SkinManager* manager = GetSkinManager();
    SkinSchema* schema = manager ? manager->Schema() : nullptr;
    if (!schema) return SkinSystemFn(kHookGetSysColor, &::GetSysColor)(colourId - kSkinPropFirstSysColor);
    if (colourId < kSkinPropFirstSysColor || colourId > kSkinPropLastSysColor || !schema->Metrics()) return CLR_INVALID;
    return schema->Metrics()->GetColor(colourId - kSkinPropFirstSysColor);
}

BOOL SkinGetThemeSysBool(int boolId) {
    SkinManager* manager = GetSkinManager();
    SkinSchema* schema = manager ? manager->Schema() : nullptr;
    BOOL value = FALSE;
    if (!schema || schema->GetBool(kSkinClassSysMetrics, 0, 0, boolId, &value) != S_OK) return FALSE;
    return value;
}
