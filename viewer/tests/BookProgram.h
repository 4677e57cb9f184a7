#pragma once
// A test book written on a copy of Folivue.exe and made the book source of the
// test process (its resources read from the copy, its appended data mapped
// from it); the program's own book source again when it goes.
#include "testsupport/EBookBuilder.h"
#include "testsupport/TestFiles.h"
#include "viewer/EBookData.h"

#include <cstring>
#include <string>

inline std::string AnsiText(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 1), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// ProgramSectionsEnd of the file at path.
inline bool FileSectionsEnd(const std::wstring& path, std::uint64_t* end) {
    *end = 0;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool read = ProgramSectionsEnd(file, end);
    ::CloseHandle(file);
    return read;
}

class BookProgram {
public:
    BookProgram(const testsupport::ScratchFolder& folder, const testsupport::EBookImage& image,
                const wchar_t* name = L"Book.exe")
        : m_path(folder.File(name)) {
        if (testsupport::WriteEBookProgram(testsupport::FolivueExePath(), m_path, image)) {
            m_module = ::LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        }
        if (m_module != nullptr) SetBookSource(m_module, AnsiText(m_path).c_str());
    }
    ~BookProgram() {
        SetBookSource(nullptr, nullptr);
        if (m_module != nullptr) ::FreeLibrary(m_module);
    }
    BookProgram(const BookProgram&) = delete;
    BookProgram& operator=(const BookProgram&) = delete;
    bool Ready() const { return m_module != nullptr; }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    HMODULE m_module = nullptr;
};
