/*
 * Runs a busy box on its own thread and lets the owner drive it through posted thread messages.
 * Show starts the thread and waits for an event that Run sets once it has tried to make the box.
 * SetText posts a heap copy of the text, and Close posts a quit message and waits for the thread.
 * The box handle, written by the thread and read by the owner, tells whether a notice is up.
 */
#include "viewer/LoadingNotice.h"

#include <cwchar>
#include <string>

#include "framework/KBusyWnd.h"
#include "framework/KWorkerThread.h"

namespace {

wchar_t* HeapCopy(const wchar_t* text) {
    const size_t n = std::wcslen(text ? text : L"");
    auto* copy = new wchar_t[n + 1];
    std::wmemcpy(copy, text ? text : L"", n + 1);
    return copy;
}

}  // namespace

class LoadingNotice::Thread : public KWorkerThread {
public:
    explicit Thread(const wchar_t* text) : m_text(text ? text : L"") {
        m_shown = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Thread() override {
        if (m_shown) ::CloseHandle(m_shown);
    }
    HANDLE ShownEvent() const { return m_shown; }
    HWND Box() const { return m_box; }

protected:
    int Run() override {
        KBusyWnd busy;
        busy.Show(false, m_text.c_str());
        m_box = busy.Window();
        ::SetEvent(m_shown);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // A thread message has no window, so DispatchMessageW would drop it and leak the copy.
            // The text is passed as an argument so that a percent sign in it is not read as a
            // format.
            if (!msg.hwnd && msg.message == kSetTextMessage) {
                auto* text = reinterpret_cast<wchar_t*>(msg.lParam);
                busy.SetText(L"%s", text ? text : L"");
                delete[] text;
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Cleared first, so the owner is no longer given the handle of a box about to be closed.
        m_box = nullptr;
        busy.Close();
        // Texts posted after the quit are freed, never shown.
        while (::PeekMessageW(&msg, nullptr, kSetTextMessage, kSetTextMessage, PM_REMOVE))
            if (!msg.hwnd) delete[] reinterpret_cast<wchar_t*>(msg.lParam);
        return 0;
    }

private:
    std::wstring m_text;
    HANDLE m_shown = nullptr;
    volatile HWND m_box = nullptr;
};

LoadingNotice::LoadingNotice() = default;

LoadingNotice::~LoadingNotice() { Close(); }

bool LoadingNotice::Show(const wchar_t* text) {
    Close();
    auto thread = std::make_unique<Thread>(text);
    if (!thread->ShownEvent() || !thread->Start(false, true)) return false;
    // Until the box is up (or the thread has given up making it).
    const HANDLE shown = thread->ShownEvent();
    // If the pumping wait returns false, the plain wait still holds until the event is set, so Box
    // is not read too early.
    if (!WaitWithMessages(shown)) ::WaitForSingleObject(shown, INFINITE);
    m_thread = std::move(thread);
    if (!m_thread->Box()) {
        Close();
        return false;
    }
    return true;
}

bool LoadingNotice::SetText(const wchar_t* text) {
    if (!Shown()) return false;
    wchar_t* copy = HeapCopy(text);
    // A successful post hands the copy to the thread; after a failed one it still belongs here.
    if (::PostThreadMessageW(m_thread->ThreadId(), kSetTextMessage, 0, reinterpret_cast<LPARAM>(copy))) return true;
    delete[] copy;
    return false;
}

void LoadingNotice::Close() {
    if (!m_thread) return;
    ::PostThreadMessageW(m_thread->ThreadId(), WM_QUIT, 0, 0);
    m_thread->StopAndWait();
    m_thread.reset();
}

bool LoadingNotice::Shown() const { return m_thread && m_thread->Box(); }

HWND LoadingNotice::Window() const { return m_thread ? m_thread->Box() : nullptr; }

DWORD LoadingNotice::ThreadId() const { return m_thread ? m_thread->ThreadId() : 0; }
