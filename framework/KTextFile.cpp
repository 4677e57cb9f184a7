/*
 * Reads text line by line from a file view or a caller's buffer, and writes text through a file
 * handle, as UTF-16 or in the ANSI code page. OpenRead and OpenMemory both end in Begin, which
 * picks the encoding and sets the range that ReadLine walks with m_position. OpenWrite fills
 * m_write for Write and WriteFormat. Reading and writing share m_unicode, and a successful open
 * first closes what was open, so one object serves one direction at a time.
 */
#include "framework/KTextFile.h"

#include "framework/KPathHelpers.h"

#include <cstdarg>
#include <cwchar>
#include <string>

void KTextFile::Begin(const std::uint8_t* base, unsigned size, bool mapped) {
    m_base = base;
    m_mapped = mapped;
    m_unicode = size >= 2 && m_base[0] == 0xFF && m_base[1] == 0xFE;
    if (m_unicode) {
        m_position = m_base + 2;
        // Rounds the data after the mark down to whole units: a 7-byte file has 5 bytes left, of
        // which 4, two units, are read.
        m_end = m_position + ((size - 2) & ~1u);
    } else {
        m_position = m_base;
        m_end = m_base + size;
    }
}

bool KTextFile::OpenRead(const wchar_t* path) {
    unsigned size = 0;
    const void* view = MapFileReadOnly(path, &size);
    if (!view) return false;
    // Closing after the new view exists is what leaves the object untouched on failure. It must
    // still come before Begin, because Close resets the fields that Begin sets.
    Close();
    Begin(static_cast<const std::uint8_t*>(view), size, true);
    return true;
}

bool KTextFile::OpenMemory(const void* data, unsigned length) {
    if (!data && length) return false;
    Close();
    static const std::uint8_t kNothing = 0;
    // Null data of length 0 is accepted: m_base then points at kNothing, and ReadLine returns
    // false at once because the range is empty.
    Begin(data ? static_cast<const std::uint8_t*>(data) : &kNothing, length, false);
    return true;
}

bool KTextFile::ReadLine(KString& line) {
    if (!m_base || m_position >= m_end) return false;
    if (m_unicode) {
        const wchar_t* p = reinterpret_cast<const wchar_t*>(m_position);
        const wchar_t* end = reinterpret_cast<const wchar_t*>(m_end);
        std::wstring units;
        for (; p < end && *p != L'\r' && *p != L'\n'; ++p) {
            if (*p) units += *p;
        }
        if (p < end && *p == L'\r') {
            ++p;
            if (p < end && *p == L'\n') ++p;
        } else if (p < end && *p == L'\n') {
            ++p;
        }
        m_position = reinterpret_cast<const std::uint8_t*>(p);
        line = KString(units.data(), static_cast<int>(units.size()));
        return true;
    }
    const std::uint8_t* p = m_position;
    std::string bytes;
    while (p < m_end && *p != '\r' && *p != '\n') {
        // Whole characters of the ANSI code page: a trail byte is never taken
        // for a line end.
        if (::IsDBCSLeadByte(*p) && p + 1 < m_end) {
            bytes += static_cast<char>(p[0]);
            bytes += static_cast<char>(p[1]);
            p += 2;
            continue;
        }
        if (*p) bytes += static_cast<char>(*p);
        ++p;
    }
    if (p < m_end && *p == '\r') {
        ++p;
        if (p < m_end && *p == '\n') ++p;
    } else if (p < m_end && *p == '\n') {
        ++p;
    }
    m_position = p;
    line = bytes.empty() ? KString() : KString(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

bool KTextFile::OpenWrite(const wchar_t* path, bool append, bool unicode) {
    if (!path) return false;
    KFileHandle file(::CreateFileW(path, GENERIC_WRITE | (append ? GENERIC_READ : 0), FILE_SHARE_READ, nullptr,
                                   append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    Close();
    const DWORD size = ::GetFileSize(file.Get(), nullptr);
    if (append && size != 0 && size != INVALID_FILE_SIZE) {
        std::uint8_t mark[2] = {0, 0};
        DWORD read = 0;
        // A file of a single byte yields read == 1 and counts as ANSI. Reading moves the file
        // pointer, so the seek to the end has to follow before the first Write.
        m_unicode = ::ReadFile(file.Get(), mark, 2, &read, nullptr) && read == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
        ::SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    } else {
        m_unicode = false;
        if (unicode) {
            static const std::uint8_t kMark[2] = {0xFF, 0xFE};
            DWORD written = 0;
            // If the mark cannot be written in full, the file goes on as ANSI.
            m_unicode = ::WriteFile(file.Get(), kMark, 2, &written, nullptr) && written == 2;
        }
    }
    m_write = std::move(file);
    return true;
}

int KTextFile::Write(const wchar_t* text, int length) {
    if (!m_write) return -1;
    if (!text) return 0;
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    // Caught here because WideCharToMultiByte fails for a length of 0, which would come out as -1.
    if (length == 0) return 0;
    DWORD written = 0;
    if (m_unicode) {
        if (!::WriteFile(m_write.Get(), text, static_cast<DWORD>(length) * 2, &written, nullptr)) return -1;
        // Counts bytes, not characters: three letters give 6 here.
        return static_cast<int>(written);
    }
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return -1;
    std::string converted(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, length, converted.data(), bytes, nullptr, nullptr);
    if (!::WriteFile(m_write.Get(), converted.data(), static_cast<DWORD>(bytes), &written, nullptr)) return -1;
    return static_cast<int>(written);
}

int KTextFile::WriteFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    KString text;
    text.FormatV(format, args);
    va_end(args);
    return Write(text.GetString(), text.GetLength());
}

void KTextFile::Close() {
    m_write.Reset();
    // Memory passed to OpenMemory belongs to the caller, so nothing but a mapped view is released.
    if (m_base && m_mapped) UnmapFile(m_base);
    m_base = m_position = m_end = nullptr;
    m_mapped = true;
    m_unicode = false;
}
