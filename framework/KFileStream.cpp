/*
 * Gives callers one set of read, write and seek calls over either a Windows file handle or a block
 * of memory. The file stream opens a new handle first and only then gives it to its handle member,
 * and transfers fail with -1 while that member is empty. The memory stream keeps bytes, size and
 * position itself, and its read mode decides who owns the bytes: 0 is an owned buffer that grows
 * by appending, 1 a borrowed view that can be read and sought.
 */
#include "framework/KFileStream.h"

#include <cstdlib>
#include <cstring>

KFileStream::~KFileStream() { KFileStream::Close(); }

void KFileStream::Close() { m_file.Reset(); }

bool KFileStream::OpenRead(const wchar_t* path) {
    if (!path) return false;
    HANDLE h =
        ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    m_file.Reset(h);
    m_readMode = 1;
    return true;
}

bool KFileStream::OpenWrite(const wchar_t* path, bool append) {
    if (!path) return false;
    // CREATE_ALWAYS empties an existing file, OPEN_ALWAYS keeps its contents; both create a
    // missing one.
    HANDLE h = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // A new handle starts at offset 0, so without this step appended bytes would overwrite the
    // start of the file.
    if (append) ::SetFilePointer(h, 0, nullptr, FILE_END);
    m_file.Reset(h);
    m_readMode = 0;
    return true;
}

int KFileStream::Read(void* destination, int count) {
    if (!m_file) return -1;
    if (count <= 0) return 0;
    DWORD done = 0;
    // At the end of a file ReadFile succeeds with done at 0, so Read returns 0 here, where a
    // memory stream returns -1.
    if (!::ReadFile(m_file.Get(), destination, static_cast<DWORD>(count), &done, nullptr)) return -1;
    return static_cast<int>(done);
}

int KFileStream::Write(const void* source, int count) {
    if (!m_file) return -1;
    if (count <= 0) return 0;
    DWORD done = 0;
    if (!::WriteFile(m_file.Get(), source, static_cast<DWORD>(count), &done, nullptr)) return -1;
    return static_cast<int>(done);
}

bool KFileStream::Seek(long offset, int origin) {
    if (!m_file || origin < 0 || origin > 2) return false;
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    return ::SetFilePointer(m_file.Get(), offset, nullptr, method) != INVALID_SET_FILE_POINTER;
}

long KFileStream::Tell() {
    if (!m_file) return -1;
    return static_cast<long>(::SetFilePointer(m_file.Get(), 0, nullptr, FILE_CURRENT));
}

bool KFileStream::Flush() { return m_file && ::FlushFileBuffers(m_file.Get()); }

long KFileStream::GetSize() {
    if (!m_file) return -1;
    return static_cast<long>(::GetFileSize(m_file.Get(), nullptr));
}

KMemStream::~KMemStream() {
    KMemStream::Close();
    KFileStream::Close();
}

void KMemStream::Close() {
    if (m_readMode == 0) std::free(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
    m_position = 0;
}

bool KMemStream::Attach(const void* data, unsigned size) {
    if (!data || size == 0) return false;
    // Close looks at the old mode to decide whether to free, so it must run before m_readMode
    // changes. In Create the same order keeps a caller's view from being freed.
    Close();
    // The view stays read-only: Write refuses it.
    m_bytes = static_cast<std::uint8_t*>(const_cast<void*>(data));
    m_size = size;
    m_position = 0;
    m_readMode = 1;
    return true;
}

bool KMemStream::Create() {
    Close();
    m_readMode = 0;
    return true;
}

std::uint8_t* KMemStream::Detach() {
    std::uint8_t* bytes = m_readMode == 0 ? m_bytes : nullptr;
    m_bytes = nullptr;
    m_size = 0;
    m_position = 0;
    return bytes;
}

int KMemStream::Read(void* destination, int count) {
    if (count <= 0) return 0;
    if (m_position >= m_size) return -1;
    const unsigned left = m_size - m_position;
    // With 10 bytes and the position at 8, a count of 5 copies 2 and returns 2; the next call
    // returns -1.
    const unsigned n = static_cast<unsigned>(count) < left ? static_cast<unsigned>(count) : left;
    std::memcpy(destination, m_bytes + m_position, n);
    m_position += n;
    return static_cast<int>(n);
}

int KMemStream::Write(const void* source, int count) {
    if (count <= 0) return 0;
    if (m_readMode != 0) return -1;
    unsigned n = static_cast<unsigned>(count);
    if (m_position + n > m_size) {
        // Seek refuses a created stream, so the position stays at m_size and each write appends.
        // When realloc fails the old block remains valid, and m_bytes still holds what was
        // written.
        void* grown = std::realloc(m_bytes, m_position + n);
        if (grown) {
            m_bytes = static_cast<std::uint8_t*>(grown);
            m_size = m_position + n;
        } else {
            n = m_size > m_position ? m_size - m_position : 0;
            if (n == 0) return -1;
        }
    }
    std::memcpy(m_bytes + m_position, source, n);
    m_position += n;
    return static_cast<int>(n);
}

bool KMemStream::Seek(long offset, int origin) {
    if (m_readMode != 1 || !m_bytes) return false;
    long base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = static_cast<long>(m_position);
        break;
    case 2:
        base = static_cast<long>(m_size);
        break;
    default:
        return false;
    }
    const long target = base + offset;
    // With size 10 and origin 2, offset -3 gives 7, offset 0 gives 10, which is allowed as the
    // end, and offset 1 is refused.
    if (target < 0 || target > static_cast<long>(m_size)) return false;
    m_position = static_cast<unsigned>(target);
    return true;
}
