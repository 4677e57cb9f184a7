#pragma once
// Drives a modal wizard or dialog from a thread timer that its modal loop
// dispatches: each step waits for its condition, then acts. A step that does
// not come true within the time limit ends the run (the wizard is cancelled)
// and is reported as the failed step.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace updatertest {

class WizardDriver {
public:
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    WizardDriver(std::vector<Step> steps, std::function<void()> abort, DWORD limitMs = 30000)
        : m_steps(std::move(steps)), m_abort(std::move(abort)), m_limit(limitMs) {
        s_current = this;
        m_since = ::GetTickCount();
        m_timer = ::SetTimer(nullptr, 0, 20, Tick);
    }
    ~WizardDriver() {
        ::KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    bool Done() const { return m_next == m_steps.size(); }
    // The step that timed out, or empty.
    const std::string& Failed() const { return m_failed; }
    // Called on every tick before the step is tried (to watch texts go by).
    std::function<void()> watch;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        WizardDriver* self = s_current;
        if (!self || self->m_busy) return;
        self->m_busy = true;
        if (self->watch) self->watch();
        if (!self->Done() && self->m_failed.empty()) {
            Step& step = self->m_steps[self->m_next];
            if (step.ready()) {
                ++self->m_next;
                self->m_since = ::GetTickCount();
                if (step.act) step.act();
            } else if (::GetTickCount() - self->m_since > self->m_limit) {
                self->m_failed = step.name;
                self->m_abort();
            }
        }
        self->m_busy = false;
    }
    static inline WizardDriver* s_current = nullptr;
    std::vector<Step> m_steps;
    std::function<void()> m_abort;
    DWORD m_limit;
    size_t m_next = 0;
    DWORD m_since = 0;
    bool m_busy = false;
    std::string m_failed;
    UINT_PTR m_timer = 0;
};

inline std::wstring TextOf(HWND window) {
    wchar_t buffer[1024] = {};
    if (window) ::GetWindowTextW(window, buffer, 1023);
    return buffer;
}

}  // namespace updatertest
