/*
 * Runs a child with its output and errors on a pipe, reads that pipe from the calling thread and
 * ends the child when its time is up. One wait covers the start report, a second the timed window.
 * Both drain the pipe as they poll, so a talkative child does not stall on a full pipe.
 */
#include "testsupport/ChildProcess.h"

namespace testsupport {

std::string RunChildAndKill(const std::wstring& program, const std::wstring& arguments, DWORD milliseconds,
                            DWORD* ranFor) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "no pipe";
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so this needs a mutable string.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ::CloseHandle(readEnd);
        ::CloseHandle(writeEnd);
        return "no child";
    }
    ::CloseHandle(writeEnd);
    std::string output;
    // Peeking first matters: ReadFile on an empty pipe would block for as long as the child stayed
    // silent.
    auto drain = [&] {
        DWORD available = 0;
        while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD read = 0;
            if (!::ReadFile(readEnd, buffer, available < sizeof(buffer) ? available : sizeof(buffer), &read, nullptr))
                break;
            output.append(buffer, read);
        }
    };
    const std::string started = "started\n";
    const ULONGLONG launched = ::GetTickCount64();
    // Ends on the report, after 30 seconds or when the child exits; the 5 ms wait also paces the
    // polling.
    while (output.compare(0, started.size(), started) != 0 && ::GetTickCount64() - launched < 30000 &&
           ::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
        drain();
    }
    drain();
    // Without a report the output stays whole, so the caller still sees what the child printed.
    if (output.compare(0, started.size(), started) == 0) output.erase(0, started.size());
    const ULONGLONG start = ::GetTickCount64();
    while (::GetTickCount64() - start < milliseconds && ::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
        drain();
    }
    if (ranFor) *ranFor = static_cast<DWORD>(::GetTickCount64() - start);
    ::TerminateProcess(process.hProcess, 9);
    ::WaitForSingleObject(process.hProcess, 10000);
    // Picks up what was written between the last poll and the child's end.
    drain();
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ::CloseHandle(readEnd);
    return output;
}

}  // namespace testsupport
