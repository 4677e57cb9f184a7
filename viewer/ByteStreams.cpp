/*
 * Moves bytes to and from a file, a fixed memory block or a growable global memory block through
 * one seek, read and write interface, and wraps the file kind as a COM IStream. Each stream keeps
 * one position, which a read, a write and a seek all move. Reads and writes return the bytes
 * moved, with 0 for failure, and the COM wrapper turns that count into an HRESULT. The two memory
 * streams share their seek and read rules through MemorySeek and CopyOut. A separate class sizes
 * the buffers for audio format descriptions.
 */
#include "viewer/ByteStreams.h"

#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

namespace {

// The position a seek of a memory stream reaches, or the old one when the
// target lies before the start or beyond 32 bits.
std::uint32_t MemorySeek(std::uint32_t position, std::uint32_t size, std::int64_t offset, int origin) {
    // Stays 0 for a seek from the start. With size 100 and position 40, -50 from the end reaches
    // 50, while -50 from the current position would be -10 and leaves 40. A target past the size
    // is accepted; CopyOut then delivers nothing.
    std::int64_t base = 0;
    if (origin == ByteStream::kFromCurrent) base = position;
    if (origin == ByteStream::kFromEnd) base = size;
    const std::int64_t target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFll) return position;
    return std::uint32_t(target);
}

std::uint32_t CopyOut(const std::uint8_t* data, std::uint32_t size, std::uint32_t& position, void* buffer,
                      std::uint32_t count) {
    // The position test must come before the subtraction below, which is unsigned and would wrap.
    // With size 100 and position 90, a request for 20 copies 10 and leaves the position at 100.
    if (data == nullptr || position >= size || count == 0) return 0;
    const std::uint32_t n = std::min(count, size - position);
    std::memcpy(buffer, data + position, n);
    position += n;
    return n;
}

}  // namespace

// Measures by seeking to the end and then back, so the position is moved for a moment and
// restored. The result holds 32 bits.
std::uint64_t ByteStream::Length() {
    const std::int64_t here = Seek(0, kFromCurrent);
    const std::int64_t end = Seek(0, kFromEnd);
    Seek(here, kFromStart);
    return std::uint64_t(std::uint32_t(end));
}

void ByteStream::SetLength(std::uint64_t) {}

// --- FileByteStream ---------------------------------------------------------

FileByteStream::~FileByteStream() { Close(); }

// Closes an earlier file first, so that its handle is not lost. Writing empties an existing file
// and shares it with nobody; reading lets others read too. After a failure the handle is invalid,
// and reads, writes and seeks return 0.
bool FileByteStream::Open(const char* path, bool forWriting) {
    Close();
    if (forWriting) {
        m_file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    } else {
        m_file =
            ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return m_file != INVALID_HANDLE_VALUE;
}

void FileByteStream::Close() {
    if (m_file != INVALID_HANDLE_VALUE) ::CloseHandle(m_file);
    // Makes a second Close harmless: both Open and the destructor call it.
    m_file = INVALID_HANDLE_VALUE;
}

// A closed file, a failed read and the end of the file all give 0; a caller cannot tell them
// apart.
std::uint32_t FileByteStream::Read(void* buffer, std::uint32_t count) {
    DWORD done = 0;
    if (m_file == INVALID_HANDLE_VALUE || !::ReadFile(m_file, buffer, count, &done, nullptr)) return 0;
    return done;
}

std::uint32_t FileByteStream::Write(const void* buffer, std::uint32_t count) {
    DWORD done = 0;
    if (m_file == INVALID_HANDLE_VALUE || !::WriteFile(m_file, buffer, count, &done, nullptr)) return 0;
    return done;
}

std::int64_t FileByteStream::Seek(std::int64_t offset, int origin) {
    if (m_file == INVALID_HANDLE_VALUE) return 0;
    // Without a high part the distance is a signed 32-bit value, so the cast keeps a small
    // negative offset negative. The origin goes to Windows as it is, so the kFrom values must
    // match its move methods.
    const DWORD position = ::SetFilePointer(m_file, LONG(std::uint32_t(offset)), nullptr, DWORD(origin & 0xFFFF));
    return position == INVALID_SET_FILE_POINTER ? 0 : std::int64_t(position);
}

// --- MemoryByteStream -------------------------------------------------------

std::uint32_t MemoryByteStream::Read(void* buffer, std::uint32_t count) {
    return CopyOut(m_data, m_size, m_position, buffer, count);
}

std::int64_t MemoryByteStream::Seek(std::int64_t offset, int origin) {
    m_position = MemorySeek(m_position, m_size, offset, origin);
    return m_position;
}

// --- GrowableByteStream -----------------------------------------------------

GrowableByteStream::~GrowableByteStream() { SetCapacity(0); }

// Rounds the request up to whole steps of kGrowStep: one byte more than a step takes two. The
// length and the position are left to the caller.
bool GrowableByteStream::SetCapacity(std::uint64_t capacity) {
    if (capacity == m_capacity) return true;
    if (capacity == 0) {
        if (m_block != nullptr) ::GlobalFree(m_block);
        m_block = nullptr;
        m_capacity = 0;
        return true;
    }
    const std::uint64_t rounded = (capacity + kGrowStep - 1) / kGrowStep * kGrowStep;
    // The rounding is done in 64 bits, so a request just below the limit is refused here instead
    // of wrapping to a small block.
    if (rounded > 0xFFFFFFFFull) return false;
    HGLOBAL block = m_block == nullptr ? ::GlobalAlloc(GMEM_MOVEABLE, SIZE_T(rounded))
                                       : ::GlobalReAlloc(m_block, SIZE_T(rounded), GMEM_MOVEABLE);
    // A failed reallocation leaves the old block valid, and m_block still holds it, so the content
    // survives.
    if (block == nullptr) return false;
    m_block = block;
    m_capacity = std::uint32_t(rounded);
    return true;
}

std::uint32_t GrowableByteStream::Read(void* buffer, std::uint32_t count) {
    if (m_block == nullptr) return 0;
    const auto* data = static_cast<const std::uint8_t*>(::GlobalLock(m_block));
    const std::uint32_t n = CopyOut(data, m_size, m_position, buffer, count);
    ::GlobalUnlock(m_block);
    return n;
}

// Writes everything or nothing: the result is count or 0.
std::uint32_t GrowableByteStream::Write(const void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    const std::uint64_t end = std::uint64_t(m_position) + count;
    if (end > 0xFFFFFFFFull) return 0;
    // Growing comes before the lock, since the reallocation may move the block and make an earlier
    // pointer stale.
    if (end > m_capacity && !SetCapacity(end)) return 0;
    auto* data = static_cast<std::uint8_t*>(::GlobalLock(m_block));
    if (data == nullptr) return 0;
    std::memcpy(data + m_position, buffer, count);
    ::GlobalUnlock(m_block);
    m_position = std::uint32_t(end);
    // Overwriting inside the content keeps the length: with size 100, 20 bytes written at 10 leave
    // the position at 30 and the size at 100.
    m_size = std::max(m_size, m_position);
    return count;
}

std::int64_t GrowableByteStream::Seek(std::int64_t offset, int origin) {
    m_position = MemorySeek(m_position, m_size, offset, origin);
    return m_position;
}

// Keeps the old length when the size is over 32 bits or memory runs out. Shrinking keeps the
// block, so the old bytes stay behind the new end until a growth clears them.
void GrowableByteStream::SetLength(std::uint64_t size) {
    if (size > 0xFFFFFFFFull) return;
    if (size > m_capacity && !SetCapacity(size)) return;
    if (size > m_size && m_block != nullptr) {
        // Bytes that a growth brings in read as zero, not as an older content.
        auto* data = static_cast<std::uint8_t*>(::GlobalLock(m_block));
        if (data != nullptr) std::memset(data + m_size, 0, size_t(size - m_size));
        ::GlobalUnlock(m_block);
    }
    m_size = std::uint32_t(size);
    if (m_position > m_size) m_position = m_size;
}

// Copies the whole content whatever the position, which does not move.
std::vector<std::uint8_t> GrowableByteStream::Bytes() const {
    std::vector<std::uint8_t> out(m_size);
    if (m_block == nullptr || m_size == 0) return out;
    const void* data = ::GlobalLock(m_block);
    if (data != nullptr) std::memcpy(out.data(), data, m_size);
    ::GlobalUnlock(m_block);
    return out;
}

// --- AcmWaveBuffer ----------------------------------------------------------

AcmWaveBuffer::AcmWaveBuffer() {
    DWORD largest = 0;
    // Asks for the largest format description of the installed codecs, since many append their own
    // fields to WAVEFORMATEX. If the query fails or the answer is too small, the larger of the two
    // known structures sets the size.
    if (::acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &largest) != 0 || largest < sizeof(WAVEFORMATEX)) {
        largest =
            sizeof(MPEGLAYER3WAVEFORMAT) > sizeof(WAVEFORMATEX) ? sizeof(MPEGLAYER3WAVEFORMAT) : sizeof(WAVEFORMATEX);
    }
    m_source.assign(largest, 0);
    m_target.assign(largest, 0);
}

// --- FileIStream ------------------------------------------------------------

HRESULT FileIStream::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IStream) || IsEqualIID(riid, IID_IUnknown)) {
        *object = static_cast<IStream*>(this);
        // The caller receives its own reference and must release it.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FileIStream::AddRef() { return ULONG(::InterlockedIncrement(&m_references)); }

ULONG FileIStream::Release() {
    // The count is kept in a local because the object is gone after the delete. The object must
    // therefore come from new.
    const LONG left = ::InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return ULONG(left);
}

HRESULT FileIStream::Read(void* buffer, ULONG count, ULONG* read) {
    const std::uint32_t n = m_stream.Read(buffer, count);
    if (read != nullptr) *read = n;
    // A short read still succeeds; only 0 bytes give the failure code, whose top bit is set.
    return n != 0 ? S_OK : HRESULT(0xFFFFFFFF);
}

HRESULT FileIStream::Write(const void* buffer, ULONG count, ULONG* written) {
    const std::uint32_t n = m_stream.Write(buffer, count);
    if (written != nullptr) *written = n;
    return n != 0 ? S_OK : HRESULT(0xFFFFFFFF);
}

HRESULT FileIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    // Only the low part is used, as a signed value: -10 arrives as 0xFFFFFFF6 and becomes -10
    // again.
    const std::int64_t at = m_stream.Seek(std::int32_t(move.LowPart), int(origin));
    if (position != nullptr) position->QuadPart = std::uint64_t(at);
    return S_OK;
}

HRESULT FileIStream::SetSize(ULARGE_INTEGER size) {
    m_stream.Seek(std::int64_t(size.QuadPart), ByteStream::kFromStart);
    return S_OK;
}

HRESULT FileIStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return S_OK; }

HRESULT FileIStream::Stat(STATSTG* statistics, DWORD) {
    if (statistics == nullptr) return STG_E_INVALIDPOINTER;
    // Also leaves the name null, so the caller has no string to free, whatever the flags ask for.
    // Size and times stay zero when the file is closed or cannot be queried.
    std::memset(statistics, 0, sizeof *statistics);
    statistics->type = STGTY_STREAM;
    statistics->clsid = IID_IStream;
    BY_HANDLE_FILE_INFORMATION info;
    if (m_stream.FileHandle() != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(m_stream.FileHandle(), &info)) {
        statistics->cbSize.LowPart = info.nFileSizeLow;
        statistics->cbSize.HighPart = info.nFileSizeHigh;
        statistics->mtime = info.ftLastWriteTime;
        statistics->ctime = info.ftCreationTime;
        statistics->atime = info.ftLastAccessTime;
    }
    return S_OK;
}

HRESULT FileIStream::Clone(IStream** clone) {
    // Clears the result so that a caller who ignores the error does not use a stale pointer.
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
}
