#pragma once
// The byte streams through which the audio decoders read their files: a file
// over a Windows file handle, a read-only block of memory, a growable block of
// movable global memory (filled when MPEG Layer-3 data inside a WAV file is
// converted through the Audio Compression Manager), and FileIStream, the COM
// IStream over a byte stream that the Windows Media reader takes.
#include "framework/KWin32.h"

#include <mmsystem.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

class ByteStream {
public:
    enum Origin : int { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };
    virtual ~ByteStream() = default;
    // The bytes read or written (0 when nothing could be).
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Write(const void* buffer, std::uint32_t count) = 0;
    // The new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    // Seeks to the end and back to where the stream was (32-bit positions).
    virtual std::uint64_t Length();
    virtual void SetLength(std::uint64_t size);
    virtual void Reserve(std::uint64_t size) { SetLength(size); }
    // The file handle under the stream, or INVALID_HANDLE_VALUE.
    virtual HANDLE FileHandle() const { return INVALID_HANDLE_VALUE; }
};

class FileByteStream : public ByteStream {
public:
    FileByteStream() = default;
    ~FileByteStream() override;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;
    // For reading: an existing file, shared for reading. For writing: created
    // anew (or emptied), not shared. The path is ANSI.
    bool Open(const char* path, bool forWriting);
    void Close();
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    HANDLE FileHandle() const override { return m_file; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

// A read-only view of the caller's memory.
class MemoryByteStream : public ByteStream {
public:
    MemoryByteStream(const void* data, std::uint32_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::uint32_t Position() const { return m_position; }

private:
    const std::uint8_t* m_data;
    std::uint32_t m_size;
    std::uint32_t m_position = 0;
};

// A block of movable global memory that grows as it is written; the capacity
// grows in steps of 8192 bytes.
class GrowableByteStream : public ByteStream {
public:
    static constexpr std::uint32_t kGrowStep = 8192;
    GrowableByteStream() = default;
    ~GrowableByteStream() override;
    GrowableByteStream(const GrowableByteStream&) = delete;
    GrowableByteStream& operator=(const GrowableByteStream&) = delete;
    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    // Sets the size; a position beyond it moves to the end.
    void SetLength(std::uint64_t size) override;
    std::uint32_t Size() const { return m_size; }
    std::uint32_t Position() const { return m_position; }
    std::uint32_t Capacity() const { return m_capacity; }
    // A copy of the bytes (for tests and callers that keep them).
    std::vector<std::uint8_t> Bytes() const;

private:
    bool SetCapacity(std::uint64_t capacity);

    HGLOBAL m_block = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_capacity = 0;
};

// The converted data of the WAV decoder, with the source and target wave
// formats of the conversion (each as large as the ACM's largest format).
class AcmWaveBuffer : public GrowableByteStream {
public:
    AcmWaveBuffer();
    WAVEFORMATEX* SourceFormat() { return reinterpret_cast<WAVEFORMATEX*>(m_source.data()); }
    WAVEFORMATEX* TargetFormat() { return reinterpret_cast<WAVEFORMATEX*>(m_target.data()); }
    std::uint32_t FormatSize() const { return std::uint32_t(m_source.size()); }

private:
    std::vector<std::uint8_t> m_source;
    std::vector<std::uint8_t> m_target;
};

// IStream over a byte stream the caller keeps; Release at zero deletes only the
// adapter.
class FileIStream : public IStream {
public:
    explicit FileIStream(ByteStream& stream) : m_stream(stream) {}
    virtual ~FileIStream() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* statistics, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

private:
    ByteStream& m_stream;
    LONG m_references = 1;
};
