#pragma once
// Windows Media audio through the system's synchronous Windows Media reader
// (wmvcore.dll, looked up by name). The reader is reached through WmaSource,
// a small seam of the calls the decoder makes, so that the choice of output
// format, the retry, the protection and the length are tested without it.
#include "framework/KWin32.h"

#include <mmreg.h>
#include <objidl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "viewer/AudioDecoder.h"

class ByteStream;
class FileIStream;

// The synchronous reader as the decoder uses it. Outputs and formats are
// numbered from 0; wave formats come back as plain WAVEFORMATEX copies.
class WmaSource {
public:
    virtual ~WmaSource() = default;
    virtual HRESULT Open(IStream* stream) = 0;
    virtual DWORD OutputCount() = 0;
    virtual bool IsAudioOutput(DWORD output) = 0;
    // The output's present format (the file's own rate and channel count).
    virtual bool CurrentFormat(DWORD output, WAVEFORMATEX& format) = 0;
    virtual void DisableDiscreteOutput(DWORD output) = 0;
    virtual void SetSpeakerConfig(DWORD output, DWORD speakers) = 0;
    // The wave formats the output offers, in the reader's order; others are
    // left out with their index.
    struct Offered {
        DWORD index;
        WAVEFORMATEX format;
    };
    virtual std::vector<Offered> WaveFormats(DWORD output) = 0;
    virtual bool UseFormat(DWORD output, DWORD index) = 0;
    virtual bool StreamNumber(DWORD output, WORD& stream) = 0;
    virtual HRESULT SetReadStreamSamples(WORD stream, bool compressed) = 0;
    // The "Duration" attribute in 100-nanosecond units.
    virtual bool Duration(std::uint64_t& hundredNanoseconds) = 0;
    // The next sample of the stream: its bytes stay valid until the next call
    // or Close. A failure ends the stream.
    virtual HRESULT NextSample(WORD stream, const std::uint8_t*& data, DWORD& length) = 0;
    // Back to the first sample.
    virtual bool Restart() = 0;
    virtual void Close() = 0;
};

// The reader of the system, or null when wmvcore.dll or its entry is missing.
std::unique_ptr<WmaSource> MakeSystemWmaSource();

// The reader's state for one file: the chosen output and its format, the
// stream, the duration and whether the file is protected.
class WmaReader {
public:
    // Speaker count: 0 keeps the file's channel count, a positive count asks
    // for that many channels, a negative one for the richest format.
    WmaReader(std::unique_ptr<WmaSource> source, int speakers = 0);
    ~WmaReader();
    WmaReader(const WmaReader&) = delete;
    WmaReader& operator=(const WmaReader&) = delete;

    // Opens the reader on the byte stream (through a FileIStream), once more
    // from byte 30 when the first open fails, and chooses the output.
    bool Open(ByteStream& stream);
    void Close();

    bool Chosen() const { return m_chosen; }
    bool Protected() const { return m_protected; }
    const WAVEFORMATEX& Format() const { return m_format; }
    WORD Stream() const { return m_stream; }
    std::uint64_t Duration100ns() const { return m_duration; }
    // The PCM bytes the file holds by its duration: whole seconds of frames.
    std::uint64_t LengthBytes() const;
    WmaSource* Source() { return m_source.get(); }

private:
    bool ChooseFormat(DWORD output);

    std::unique_ptr<WmaSource> m_source;
    FileIStream* m_adapter = nullptr;
    int m_speakers;
    bool m_chosen = false, m_protected = false, m_comStarted = false;
    DWORD m_comThread = 0;
    WAVEFORMATEX m_format = {};
    DWORD m_output = 0;
    WORD m_stream = 0;
    std::uint64_t m_duration = 0;
};

class WmaDecoder : public AudioDecoder {
public:
    using SourceFactory = std::function<std::unique_ptr<WmaSource>()>;
    WmaDecoder();
    ~WmaDecoder() override;
    // The reader to use instead of the system's (tests).
    void SetSourceFactory(SourceFactory factory) { m_factory = std::move(factory); }
    void SetSpeakers(int speakers) { m_speakers = speakers; }
    bool Protected() const { return m_protected; }

protected:
    bool OpenFile() override;
    void CloseFile() override;
    bool Rewind() override;
    void ReadChunk(const std::uint8_t*& data, std::uint32_t& size) override;

private:
    SourceFactory m_factory;
    int m_speakers = 0;
    std::unique_ptr<WmaReader> m_reader;
    bool m_protected = false;
    bool m_started = false;  // a sample was fetched since the last rewind
    std::uint64_t m_handedOut = 0;
};
