#pragma once
// Byte streams behind one table of virtual operations, so that readers and
// writers of pictures take their bytes from a file or from memory alike.
#include "framework/KUniqueHandle.h"

#include <cstdint>

class KFileStream {
public:
    KFileStream() = default;
    KFileStream(const KFileStream&) = delete;
    KFileStream& operator=(const KFileStream&) = delete;
    virtual ~KFileStream();

    virtual void Close();
    // On failure the stream stays as it was; on success a previous file is
    // closed first.
    virtual bool OpenRead(const wchar_t* path);
    // -1 without a file or on failure; 0 for a count of 0; else the bytes moved.
    virtual int Read(void* destination, int count);
    // origin: 0 from the start, 1 from the position, 2 from the end.
    virtual bool Seek(long offset, int origin);
    virtual long Tell();
    virtual bool OpenWrite(const wchar_t* path, bool append);
    virtual int Write(const void* source, int count);
    virtual bool Flush();
    virtual long GetSize();

    bool IsOpen() const { return m_file.IsValid(); }
    // 1 opened for reading, 0 for writing.
    int GetReadMode() const { return m_readMode; }

protected:
    KFileHandle m_file;
    int m_readMode = 1;
};

// A stream over memory: either a read-only view of the caller's bytes
// (Attach, not owned) or a growable buffer that the stream owns (Create).
class KMemStream : public KFileStream {
public:
    KMemStream() = default;
    ~KMemStream() override;

    void Close() override;
    int Read(void* destination, int count) override;
    // Only on an attached stream; the new position must lie within 0..size.
    bool Seek(long offset, int origin) override;
    long Tell() override { return static_cast<long>(m_position); }
    // Only on a created stream: an attached view belongs to the caller.
    int Write(const void* source, int count) override;
    bool Flush() override { return true; }
    long GetSize() override { return static_cast<long>(m_size); }

    virtual bool Attach(const void* data, unsigned size);
    virtual bool Create();
    // The owned buffer (free it with the C run time's free); the stream is
    // empty afterwards. Null for an attached view, which the caller owns.
    std::uint8_t* Detach();

    const std::uint8_t* GetBytes() const { return m_bytes; }

private:
    std::uint8_t* m_bytes = nullptr;
    unsigned m_size = 0;
    unsigned m_position = 0;
};
