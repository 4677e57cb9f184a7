#pragma once
// The audio decoders of the background music: one member per file kind, each
// reading its file through a byte stream and handing out PCM.
//
// Invariants:
//  1. Every public operation holds the decoder's lock; the file is opened and
//     closed under the second lock. The feeder thread is the only reader while
//     a track plays.
//  2. The music files come out of the book and are untrusted: every size and
//     offset read from a file is checked against the file before it is used,
//     sizes in 64 bits; a file that fails a check is unreadable (OpenFile
//     answers false) and hands out nothing.
//  3. Output formats: PCM as stored, 16 bits for ADPCM and MP3, 32-bit
//     integers for IEEE float; Bits, Channels and SampleRate describe exactly
//     what ReadBlock hands out.
#include "framework/KWin32.h"

#include <cstdint>
#include <memory>
#include <string>

class ByteStream;

// The root: position, length and frame size of what is handed out, the block
// being handed out, and the lock of every call.
class AudioSource {
public:
    AudioSource();
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

protected:
    std::uint64_t m_position = 0;  // bytes handed out since the start
    std::uint64_t m_length = 0;    // bytes of PCM the file holds (0: not known)
    std::uint32_t m_bytesPerFrame = 0;
    bool m_opened = false;  // started
    const std::uint8_t* m_blockCursor = nullptr;
    const std::uint8_t* m_blockEnd = nullptr;
    CRITICAL_SECTION m_lock;
};

// A source read through a byte stream, its own or one handed in.
class StreamAudioSource : public AudioSource {
public:
    ~StreamAudioSource() override;

protected:
    ByteStream* m_stream = nullptr;
    bool m_streamHandedIn = false;
    std::unique_ptr<ByteStream> m_ownStream;
    std::int64_t m_firstFrame = 0, m_lastFrame = -1;  // the play range (never set by the viewer)
    std::uint64_t m_totalFrames = 0;
};

class AudioDecoder : public StreamAudioSource {
public:
    AudioDecoder();
    ~AudioDecoder() override;

    // The file to read (ANSI path): the file open before is closed.
    void SetFile(const char* path);
    // Reads from the given stream instead, which the caller keeps; null opens
    // the path again.
    void SetStream(ByteStream* stream);
    // Back to the start of the file, opening it when needed; false when the
    // file cannot be read.
    bool Start();
    // Copies decoded PCM until the buffer is full or the file has ended; end
    // tells whether the last call gave nothing.
    std::uint32_t ReadBlock(void* buffer, std::uint32_t size, bool* end);
    void Close();

    // The output format (opening the file on first use); 0 when unreadable.
    int Bits();
    int Channels();
    int SampleRate();
    // Whole seconds, 0 when a value is missing.
    int Duration();
    std::uint64_t LengthBytes();
    bool Readable();

protected:
    // Opens the stream and reads the format; counted, only the first call works.
    bool OpenFileOnce();
    // Per member: reads the format from m_stream (open), sets the output format
    // and the length; false marks the file unreadable.
    virtual bool OpenFile() = 0;
    virtual void CloseFile() {}
    // Per member: rewinds to the first sample.
    virtual bool Rewind() = 0;
    // Per member: hands out up to size bytes of the current block, decoding a
    // new one when it is used up; size 0 at the end.
    virtual void ReadChunk(const std::uint8_t*& data, std::uint32_t& size) = 0;

    bool OpenOwnStream();
    void CloseStream();

    std::string m_path;
    CRITICAL_SECTION m_fileLock;
    int m_openCount = 0;
    bool m_readable = false;
    std::uint16_t m_bits = 0, m_channels = 0;
    std::uint32_t m_sampleRate = 0;
    int m_duration = 0;
};

// Which decoder reads the file, by the file name's own extension (the text
// after its last dot, in any case): "mp3", "wma" or "wav"; none otherwise.
enum class AudioKind { None, Mp3, Wma, Wav };
AudioKind AudioKindOfPath(const char* path);
std::unique_ptr<AudioDecoder> MakeAudioDecoder(AudioKind kind);
