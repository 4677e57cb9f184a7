#pragma once
// The one road by which the system opens documents and web pages
// (ShellExecuteW) and starts programs (CreateProcessW), so that tests can
// stand in for the browser and for other programs.
//
// While a responder is set it receives the request and its result is taken
// as the outcome; nothing is started. Without one the real call is made.
#include "framework/KWin32.h"

#include <functional>

struct KShellOpenRequest {
    HWND owner;
    const wchar_t* verb;        // "open", or null for the default verb
    const wchar_t* file;        // a path or a web address
    const wchar_t* parameters;  // may be null
    int showCommand;            // SW_*
};

struct KProcessRequest {
    const wchar_t* program;      // path of the program file (may be null)
    const wchar_t* commandLine;  // the whole command line as CreateProcessW gets it (may be null)
    int showCommand;
    bool wait;                  // wait for the process to end
    DWORD* exitCode = nullptr;  // with wait: receives the process's exit code (0 from a responder unless it says)
};

using KShellOpenResponder = std::function<bool(const KShellOpenRequest&)>;
using KProcessResponder = std::function<bool(const KProcessRequest&)>;

// Empty responders restore the real calls. Each returns the previous one.
KShellOpenResponder SetShellOpenResponder(KShellOpenResponder responder);
KProcessResponder SetProcessResponder(KProcessResponder responder);

// True when the document was opened (ShellExecuteW above 32) or the
// responder said so.
bool ShellOpen(const KShellOpenRequest& request);
// True when the process was started (and, when asked, has ended).
bool StartProcess(const KProcessRequest& request);

template <class Responder, Responder (*Set)(Responder)>
class KScopedResponder {
public:
    explicit KScopedResponder(Responder responder) : m_previous(Set(static_cast<Responder&&>(responder))) {}
    ~KScopedResponder() { Set(static_cast<Responder&&>(m_previous)); }
    KScopedResponder(const KScopedResponder&) = delete;
    KScopedResponder& operator=(const KScopedResponder&) = delete;

private:
    Responder m_previous;
};
using KScopedShellOpenResponder = KScopedResponder<KShellOpenResponder, &SetShellOpenResponder>;
using KScopedProcessResponder = KScopedResponder<KProcessResponder, &SetProcessResponder>;
