#pragma once
// Scratch folders and fixtures for tests.
#include <windows.h>
#include <string>

namespace testsupport {

// A fresh empty folder under the Wine user's temp folder, removed with its
// contents when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const wchar_t* tag = L"kinloom");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool ReadFileBytes(const std::wstring& path, std::string& bytes);
void RemoveTree(const std::wstring& path);

#ifdef KINLOOM_TEST_SOURCE_DIR
// A fixture beside the test program's sources: tests/data/<name>.
inline std::wstring TestDataFile(const wchar_t* name) {
    return std::wstring(KINLOOM_TEST_SOURCE_DIR) + L"\\data\\" + name;
}
#endif

}  // namespace testsupport
