#pragma once
// The loopback HTTP server that the test run starts for the updater's tests
// (tests/server/http_test_server.py): its port, its file root, and fixture
// files written below the root.
#include "testsupport/TestFiles.h"

#include <windows.h>

#include <fstream>
#include <string>

namespace updatertest {

// An update list as the server would send it: UTF-16 with its mark, CR LF.
inline std::string ListBytes(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        if (c == L'\n') bytes += std::string("\r\0", 2);
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

#ifdef KINLOOM_HTTP_STATE_DIR
inline std::wstring ServerStateDir() { return KINLOOM_HTTP_STATE_DIR; }

inline int ServerPort() {
    std::string text;
    if (!testsupport::ReadFileBytes(ServerStateDir() + L"\\port", text)) return 0;
    return atoi(text.c_str());
}

// http://127.0.0.1:PORT/KIND/PATH
inline std::wstring ServerUrl(const std::wstring& kindAndPath) {
    return L"http://127.0.0.1:" + std::to_wstring(ServerPort()) + L"/" + kindAndPath;
}

// A folder below the server's root, unique to the test, removed afterwards.
class ServedFolder {
public:
    explicit ServedFolder(const wchar_t* tag) {
        m_name = std::wstring(tag) + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(::GetTickCount());
        m_path = ServerStateDir() + L"\\root\\" + m_name;
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~ServedFolder() { testsupport::RemoveTree(m_path); }
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;

    bool Put(const std::wstring& name, const std::string& bytes) const {
        return testsupport::WriteFileBytes(m_path + L"\\" + name, bytes);
    }
    // The address of a file of the folder served the given way ("f", "nolen", ...).
    std::wstring Url(const std::wstring& name, const wchar_t* kind = L"f") const {
        return ServerUrl(std::wstring(kind) + L"/" + m_name + L"/" + name);
    }
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    std::wstring m_path;
};

#endif

}  // namespace updatertest
