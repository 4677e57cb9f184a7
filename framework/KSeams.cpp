// The message-box and launch seams.
#include "framework/KLaunchSeam.h"
#include "framework/KMessageSeam.h"
#include "framework/KUniqueHandle.h"

#include <shellapi.h>

#include <cwchar>
#include <vector>

namespace {
// The responder is a local static, built on first use, so it is ready even when another file's
// static initialiser calls in.
KMessageBoxResponder& MessageResponder() {
    static KMessageBoxResponder responder;
    return responder;
}
KShellOpenResponder& ShellResponder() {
    static KShellOpenResponder responder;
    return responder;
}
KProcessResponder& ProcessResponder() {
    static KProcessResponder responder;
    return responder;
}
}  // namespace

// Returns the responder that was installed before, so a caller can put its own in for a while and
// restore the old one by passing the result back. An empty responder brings back the real message
// box.
KMessageBoxResponder SetMessageBoxResponder(KMessageBoxResponder responder) {
    KMessageBoxResponder previous = static_cast<KMessageBoxResponder&&>(MessageResponder());
    MessageResponder() = static_cast<KMessageBoxResponder&&>(responder);
    return previous;
}

bool HasMessageBoxResponder() { return static_cast<bool>(MessageResponder()); }

int AskMessageBoxResponder(const KMessageBoxRequest& request) {
    // 0 means that no responder is installed, but a responder may also return 0;
    // HasMessageBoxResponder tells the two apart.
    return MessageResponder() ? MessageResponder()(request) : 0;
}

int ShowMessageBox(const KMessageBoxRequest& request) {
    if (MessageResponder()) return MessageResponder()(request);
    return ::MessageBoxW(request.owner, request.text, request.caption, request.flags);
}

KShellOpenResponder SetShellOpenResponder(KShellOpenResponder responder) {
    KShellOpenResponder previous = static_cast<KShellOpenResponder&&>(ShellResponder());
    ShellResponder() = static_cast<KShellOpenResponder&&>(responder);
    return previous;
}

KProcessResponder SetProcessResponder(KProcessResponder responder) {
    KProcessResponder previous = static_cast<KProcessResponder&&>(ProcessResponder());
    ProcessResponder() = static_cast<KProcessResponder&&>(responder);
    return previous;
}

bool ShellOpen(const KShellOpenRequest& request) {
    if (ShellResponder()) return ShellResponder()(request);
    const HINSTANCE result =
        ::ShellExecuteW(request.owner, request.verb, request.file, request.parameters, nullptr, request.showCommand);
    // ShellExecuteW returns a number dressed as a handle, and only values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool StartProcess(const KProcessRequest& request) {
    if (ProcessResponder()) {
        // Cleared first, so the caller reads 0 unless the responder stores another code.
        if (request.exitCode) *request.exitCode = 0;
        return ProcessResponder()(request);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Without this flag Windows ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(request.showCommand);
    // CreateProcessW may write into the command line: give it a copy.
    std::vector<wchar_t> commandLine;
    if (request.commandLine) {
        // The extra 1 copies the terminator: a text of 3 units takes 4. Even an empty command line
        // thus gives a non-empty vector, and null is passed on only when the request had none.
        commandLine.assign(request.commandLine, request.commandLine + std::wcslen(request.commandLine) + 1);
    }
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(request.program, commandLine.empty() ? nullptr : commandLine.data(), nullptr, nullptr, FALSE,
                          0, nullptr, nullptr, &startup, &process))
        return false;
    // Both handles belong to this function, on the early return as well; letting go of them does
    // not end the process.
    const KKernelHandle processHandle(process.hProcess);
    const KKernelHandle threadHandle(process.hThread);
    // Without a wait the exit code is left unwritten.
    if (!request.wait) return true;
    ::WaitForSingleObject(processHandle.Get(), INFINITE);
    // Reached once the process has ended, as the wait has no time limit. False here means the exit
    // code could not be read, although the process did run.
    return request.exitCode == nullptr || ::GetExitCodeProcess(processHandle.Get(), request.exitCode) != FALSE;
}
