#pragma once
// The control panel (dialog 104): a modeless top-most tool window owned by the
// book window that hides at the left edge of the screen as a sliver and slides
// in when the mouse touches it. It sets the turning speed and delay, switches
// automatic turning and the music, jumps to the covers or a printed page,
// finds a name through the volume's name index, switches volumes, minimises
// the book and ends the program.
//
// Invariants:
//  1. While the panel is in (or sliding in) the book window is suspended; the
//     slide out clears the flag when it reaches the edge.
//  2. The location controls are disabled while the book turns automatically.
//  3. A typed name is searched only through SearchNameIndex, which matches it
//     literally; a page number only moves the book when page + offset lies in
//     1 ... page count - 1.
#include "framework/KBuffer.h"
#include "framework/KDialog.h"

class BookWindow;
class BookPlayList;

class ControlPanelDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT_PTR kWatchTimer = 1;  // the mouse left the panel?
    static constexpr UINT_PTR kSlideTimer = 2;  // one step of the slide
    static constexpr int kLeaveMargin = 10;

    ControlPanelDialog(BookWindow& book, BookPlayList& music, const KBuffer& header)
        : m_book(book), m_music(music), m_header(header) {}

    // Creates dialog 104 owned by the book window.
    bool Open();
    void SetPageOffset(int offset) { m_pageOffset = offset; }
    int PageOffset() const { return m_pageOffset; }
    bool Shown() const { return m_shown; }
    bool Stopped() const { return m_stopped; }
    void EnableLocate(bool enable);

protected:
    bool OnInitDialog() override;
    // Enter and Escape do nothing.
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnNcHitTest(WPARAM wp, LPARAM lp);
    void OnTimer(WPARAM id);
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
    void OnSpeedReleased(NMHDR* header, LRESULT* result);
    void OnDelayReleased(NMHDR* header, LRESULT* result);
    void OnAutoTurn();
    void OnMusic();
    void OnJump();
    void OnRadio();
    void OnFindFromStart();
    void OnFindFromHere();
    void OnVolume();
    void OnMinimise();
    void OnExit();
    void OnPageChanged();
    void OnNameChanged();

    void SlideStep();
    void SlideOut();
    void MoveRightEdgeTo(int right);
    void Find(bool fromStart);
    void SetStatus(const wchar_t* text);
    void SetMusicText();
    int TypedPage() const;
    bool PageInRange(int page) const;

    BookWindow& m_book;
    BookPlayList& m_music;
    const KBuffer& m_header;
    int m_pageOffset = 0;
    bool m_shown = false;
    bool m_slidingIn = false;
    bool m_stopped = false;
    int m_edge = 2;
};
