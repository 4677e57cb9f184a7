#pragma once
// The theme's system colours, brushes, metrics and non-client fonts for one
// schema, and the answers the replacements of the system's functions give
// from them (the import hooks route the process's calls here).
//
// Colours the scheme does not give come from [Globals], then from the default
// table, never from the system. While Reload runs the replacements answer
// with the system's own values.
#include "framework/KGdi.h"
#include "framework/KWin32.h"

class SkinSchema;
class SkinManager;

class SkinMetrics {
public:
    static constexpr int kColours = 31;
    // The default colour of a system colour index (0 to 30).
    static COLORREF DefaultColour(int index);

    explicit SkinMetrics(SkinSchema* schema);
    ~SkinMetrics();
    SkinMetrics(const SkinMetrics&) = delete;
    SkinMetrics& operator=(const SkinMetrics&) = delete;

    // Refills everything from the schema (from the system without one);
    // features are the manager's feature flags.
    void Reload(int features);

    // The colour of an index 0 to 30, or CLR_INVALID above.
    COLORREF GetColor(int index) const;
    HBRUSH GetBrush(int index) const;
    bool IsOwnBrush(HGDIOBJ handle) const;
    bool IsReloading() const { return m_reloading; }
    // Tests: hold the state a reader meets while Reload runs on another thread.
    void MarkReloadingForTests(bool on) { m_reloading = on; }

    HFONT CaptionFont() const { return m_captionFont; }
    HFONT SmallCaptionFont() const { return m_smallCaptionFont; }
    HFONT MenuFont() const { return m_menuFont; }
    int CaptionHeight() const { return m_captionHeight; }
    int SmallCaptionHeight() const { return m_smallCaptionHeight; }
    int SystemCaptionHeight() const { return m_systemCaptionHeight; }
    int SystemSmallCaptionHeight() const { return m_systemSmallCaptionHeight; }
    int Metric(int index) const;  // the themed border, edge and scroll-bar sizes
    int BorderWidth() const { return m_borderWidth; }
    COLORREF EdgeColour(int which) const { return m_edges[which]; }  // 3DLIGHT, BTNHIGHLIGHT, BTNSHADOW, 3DDKSHADOW
    SkinSchema* Schema() const { return m_schema; }
    // The property-sheet page texture the window skin makes on first use
    // (null when the theme has none); dropped when the colours are rebuilt.
    HBRUSH TextureBrush() const { return m_textureBrush; }
    bool TextureTried() const { return m_textureTried; }
    void SetTextureBrush(HBRUSH brush);

private:
    void DeleteFonts();
    SkinSchema* m_schema;
    HFONT m_captionFont = nullptr;
    HFONT m_menuFont = nullptr;
    HFONT m_smallCaptionFont = nullptr;
    HBRUSH m_faceBrush = nullptr;
    HBRUSH m_textureBrush = nullptr;  // made by the window skin on first use
    bool m_textureTried = false;
    HBRUSH m_windowBrush = nullptr;
    COLORREF m_edges[4] = {};
    COLORREF m_colours[kColours];
    HBRUSH m_brushes[kColours] = {};
    int m_borderWidth = 1;
    int m_cxBorder = 1, m_cyBorder = 1, m_cxEdge = 2, m_cyEdge = 2;
    int m_cxHScroll = 16, m_cyHScroll = 16, m_cxVScroll = 16, m_cyVScroll = 16;
    int m_captionHeight = 0, m_smallCaptionHeight = 0;
    int m_systemCaptionHeight = 0, m_systemSmallCaptionHeight = 0;
    int m_systemCxVScroll = 0;
    volatile bool m_reloading = false;
};

// The replacements of the system's functions, answering from the manager's
// current schema while its theme is active (each calls the system otherwise).
DWORD WINAPI SkinGetSysColor(int index);
HBRUSH WINAPI SkinGetSysColorBrush(int index);
int WINAPI SkinFillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL WINAPI SkinDeleteObject(HGDIOBJ object);
int WINAPI SkinGetSystemMetrics(int index);
BOOL WINAPI SkinSystemParametersInfoW(UINT action, UINT param, void* buffer, UINT flags);
// What the manager answers for colour property numbers 1601 to 1631 and
// boolean properties of [SysMetrics].
COLORREF SkinGetThemeSysColor(int colourId);
BOOL SkinGetThemeSysBool(int boolId);
