#pragma once
// The notice shown while the book is being prepared: a busy box with one line
// of text and a sweeping bar, run on a thread of its own so that it keeps
// moving while the user-interface thread loads the book.
//
// Invariants:
//  1. The box belongs to the notice's thread: it is made, changed and
//     destroyed there; the owner only posts to that thread.
//  2. Close (and the destructor) ends the thread and waits for it, pumping
//     the caller's messages; no text handed to the thread is left behind.
#include "framework/KWin32.h"

#include <memory>

class LoadingNotice {
public:
    // The thread message that carries a new text (a heap copy in lParam).
    static constexpr UINT kSetTextMessage = 0x8001;

    LoadingNotice();
    ~LoadingNotice();
    LoadingNotice(const LoadingNotice&) = delete;
    LoadingNotice& operator=(const LoadingNotice&) = delete;

    // Starts the thread and waits until its box is shown; a notice already
    // shown is closed first. False when the thread or the box cannot be made.
    bool Show(const wchar_t* text);
    // Replaces the text of the shown box; false without one.
    bool SetText(const wchar_t* text);
    void Close();

    bool Shown() const;
    // The box (for tests), or null.
    HWND Window() const;
    DWORD ThreadId() const;

private:
    class Thread;
    std::unique_ptr<Thread> m_thread;
};
