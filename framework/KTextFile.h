#pragma once
// Text files of lines: read from a read-only view of the whole file, UTF-16
// little-endian when the file begins with FF FE and the ANSI code page
// otherwise; written as UTF-16 with the mark FF FE, or as ANSI.
//
// Line ends: CR LF is one line end, a lone CR or a lone LF is one, so a file
// that ends with a line end yields no extra empty line and two line ends in a
// row yield an empty line between them. Zero units (bytes) inside the data
// are passed over and left out of the line.
#include "framework/KString.h"
#include "framework/KUniqueHandle.h"

#include <cstdint>

class KTextFile {
public:
    KTextFile() = default;
    KTextFile(const KTextFile&) = delete;
    KTextFile& operator=(const KTextFile&) = delete;
    ~KTextFile() { Close(); }

    // False for a missing, unreadable or empty file (the object stays as it
    // was). A UTF-16 file's odd last byte is not part of any line.
    bool OpenRead(const wchar_t* path);
    // Lines from the caller's memory instead of a file (what was open is
    // closed): UTF-16 after a leading FF FE, else ANSI. The memory must stay
    // valid while lines are read. False for null data.
    bool OpenMemory(const void* data, unsigned length);
    // The next line without its line end; false at the end of the data.
    bool ReadLine(KString& line);

    // Appending to a file that is not empty keeps its encoding; a new or
    // emptied file is UTF-16 with the mark when unicode is asked.
    bool OpenWrite(const wchar_t* path, bool append, bool unicode);
    // The units as they are (UTF-16) or converted to the ANSI code page; no
    // line end is added. Bytes written, -1 without a file or on failure.
    int Write(const wchar_t* text, int length = -1);
    // Formats (Microsoft wide conventions) and writes the text as Write does.
    int WriteFormat(const wchar_t* format, ...);
    void Close();

    bool IsUnicode() const { return m_unicode; }

private:
    void Begin(const std::uint8_t* base, unsigned size, bool mapped);

    bool m_unicode = false;
    bool m_mapped = true;
    const std::uint8_t* m_base = nullptr;
    const std::uint8_t* m_position = nullptr;
    const std::uint8_t* m_end = nullptr;
    KFileHandle m_write;
};
