/*
 * Gives tests a folder of their own and reads and writes whole files as bytes. ScratchFolder
 * creates its folder when constructed, and its destructor passes the same path to RemoveTree,
 * which empties subfolders before removing them. A shared atomic counter keeps folder names apart
 * within the process.
 */
#include "testsupport/TestFiles.h"

#include <atomic>

namespace testsupport {

namespace {
std::atomic<unsigned> g_serial{0};
}

ScratchFolder::ScratchFolder(const wchar_t* tag) {
    wchar_t temp[MAX_PATH];
    DWORD n = ::GetTempPathW(MAX_PATH, temp);
    std::wstring base(temp, n);
    // The system's path ends in a backslash and the name below starts with one.
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    for (;;) {
        wchar_t name[96];
        swprintf(name, 96, L"\\%s-%lu-%lu-%u", tag, ::GetCurrentProcessId(), ::GetTickCount(), g_serial++);
        m_path = base + name;
        if (::CreateDirectoryW(m_path.c_str(), nullptr)) break;
        // Only a name already taken is worth another try, with the next serial. Other errors end
        // the loop with the path set but no folder behind it.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

ScratchFolder::~ScratchFolder() { RemoveTree(m_path); }

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(f);
    return ok && written == bytes.size();
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
    // Sharing for writing lets a file be read while another handle still has it open for writing.
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(f, &size);
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and succeeds, with 0 bytes got and 0 expected.
    BOOL ok = bytes.empty() || ::ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(f);
    return ok && got == bytes.size();
}

void RemoveTree(const std::wstring& path) {
    // An empty path would turn the search below into "\*", the root of the current drive.
    if (path.empty()) return;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
            // RemoveDirectoryW takes only empty folders, hence the recursion first. Files lose
            // their read-only attribute because DeleteFileW would refuse them.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(full.c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace testsupport
