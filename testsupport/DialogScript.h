#pragma once
// A script that answers the modal dialogs a test runs, one step at a time,
// from a thread timer that every modal loop dispatches.
#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// Each step waits for a visible dialog with its caption, then acts on it (the
// action may end it). Steps run in order; the script is done when all ran.
class DialogScript {
public:
    struct Step {
        const wchar_t* caption;
        std::function<void(HWND)> act;
    };
    explicit DialogScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 50, Tick);
    }
    ~DialogScript() {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    bool Done() const { return m_next == m_steps.size(); }
    size_t StepsRun() const { return m_next; }

    // Posted: for a button that runs a dialog of its own, which a later step answers.
    static void PressLater(HWND dialog, int id) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    static void Press(HWND dialog, int id) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogScript* self = s_current;
        if (!self || self->Done() || self->m_busy) return;
        HWND dialog = FindWindowW(L"#32770", self->m_steps[self->m_next].caption);
        if (!dialog || !IsWindowVisible(dialog)) return;
        self->m_busy = true;  // an action may run a modal loop of its own
        const size_t step = self->m_next++;
        self->m_steps[step].act(dialog);
        self->m_busy = false;
    }
    static inline DialogScript* s_current = nullptr;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_busy = false;
    UINT_PTR m_timer = 0;
};

}  // namespace testsupport
