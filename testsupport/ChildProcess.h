#pragma once
// A child program of a crash test: started with its output on a pipe, killed
// at a chosen moment.
#include <windows.h>

#include <string>

namespace testsupport {

// Runs the program with the arguments for about `milliseconds` after it
// reports "started\n" as its first line (or until it ends), kills it, and
// returns what it printed after that report. The time counts from the report,
// not from the process's creation: a loaded machine may take longer than the
// whole window to start a process at all. ranFor, when given, receives the
// time from that report to the child's end or kill.
std::string RunChildAndKill(const std::wstring& program, const std::wstring& arguments, DWORD milliseconds,
                            DWORD* ranFor = nullptr);

}  // namespace testsupport
