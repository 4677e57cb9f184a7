#pragma once
// The entry that turns one enhanced-metafile page into pixels: the page is
// walked record by record; records that change the DC's state are played onto
// the target DC and every drawing record goes to the renderer, which redraws it
// anti-aliased through GDI+.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "viewer/emf/EmfPageRenderer.h"
#include "viewer/emf/detail/EmfHolders.h"

// Results of RenderEmfPage.
enum EmfPageResult : int {
    kEmfPageDrawn = 0,       // the page was walked to its end
    kEmfPageFailed = 5,      // the enumeration failed, or a record failed fatally (its code parked)
    kEmfPageRefused = 13,    // the page does not pass CheckEmfPage: nothing is drawn
    kEmfPageNoRenderer = 17  // no renderer could be made: nothing is drawn
};

class EmfPagePlayer {
public:
    EmfPagePlayer();
    // A player that drives the given renderer (tests record what reaches it).
    explicit EmfPagePlayer(std::unique_ptr<EmfPageRenderer> renderer);
    virtual ~EmfPagePlayer();
    EmfPagePlayer(const EmfPagePlayer&) = delete;
    EmfPagePlayer& operator=(const EmfPagePlayer&) = delete;

    int RenderEmfPage(HDC target, HENHMETAFILE page, const RECT* frame);
    int DispatchEmfRecord(const ENHMETARECORD* record, HANDLETABLE* table, int count);

    EmfPageRenderer* Renderer() const { return m_renderer.get(); }

private:
    void Play();
    bool ValidIndex(DWORD index) const;
    HGDIOBJ ObjectAt(DWORD index) const;
    bool ClearSlot(DWORD index);
    void Select(HGDIOBJ object);
    void CreateMonoBrush();
    void CreateDibPatternBrush();
    void TextOut(int type);
    void Blit(int type);

    HDC m_target = nullptr;
    std::unique_ptr<EmfPageRenderer> m_renderer;
    const ENHMETARECORD* m_record = nullptr;
    int m_handleCount = 0;
    HANDLETABLE* m_handleTable = nullptr;
    // Bitmaps and packed DIBs behind the pattern brushes this page made; they
    // go when the page is done, after the system has deleted the brushes.
    std::vector<emfdetail::OwnedBitmap> m_patternBitmaps;
    std::vector<emfdetail::OwnedGlobal> m_patternBlocks;
};

// Pages that nest SAVEDC deeper than this are refused: each level is a copy of
// the DC's and the renderer's state, and a recorded page nests a few.
constexpr int kEmfMaxSavedStates = 1024;

// Whether the bytes are an enhanced metafile whose records all lie inside it:
// a header first, every record at least 8 bytes, a multiple of 4 and within the
// stated size, a handle count the system can make a table for, and SAVEDC
// nested no deeper than kEmfMaxSavedStates.
bool CheckEmfPage(const void* data, std::size_t size);

// A metafile handle of the page's bytes, or null when CheckEmfPage refuses them.
HENHMETAFILE MakeEmfPage(const void* data, std::size_t size);

// GDI+ for the whole run of the viewer: started before the first page, shut
// down at the end.
bool StartEmfRendering();
void EndEmfRendering();
