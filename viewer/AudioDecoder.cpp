/*
 * Does the work common to the decoders and picks one by file extension. SetFile or SetStream
 * chooses the source, the first format query or Start opens it through OpenFileOnce, and ReadBlock
 * then gathers what the decoder's ReadChunk hands out. ReadBlock gives nothing until Start has
 * succeeded. Where both locks are taken, m_lock comes before m_fileLock; public methods call each
 * other while holding m_lock, which a critical section allows on the same thread.
 */
#include "viewer/AudioDecoder.h"

#include <algorithm>
#include <cstring>

#include "framework/KCriticalSection.h"
#include "viewer/ByteStreams.h"
#include "viewer/Mp3Decoder.h"
#include "viewer/WavDecoder.h"
#include "viewer/WmaDecoder.h"

using Locked = KCriticalSectionLock;

AudioSource::AudioSource() { ::InitializeCriticalSection(&m_lock); }
AudioSource::~AudioSource() { ::DeleteCriticalSection(&m_lock); }

// Defined here because unique_ptr needs the complete ByteStream type to delete it.
StreamAudioSource::~StreamAudioSource() = default;

AudioDecoder::AudioDecoder() { ::InitializeCriticalSection(&m_fileLock); }

AudioDecoder::~AudioDecoder() { ::DeleteCriticalSection(&m_fileLock); }

// A stream handed in earlier stays in use; the new path is read only after SetStream(nullptr).
void AudioDecoder::SetFile(const char* path) {
    Locked lock(m_lock);
    Close();
    CloseStream();
    m_path = path ? path : "";
    m_openCount = 0;
}

void AudioDecoder::SetStream(ByteStream* stream) {
    Locked lock(m_lock);
    // Runs while the old stream is still set, so that stream is rewound before it is replaced.
    Close();
    CloseStream();
    m_stream = stream;
    m_streamHandedIn = stream != nullptr;
    m_openCount = 0;
}

bool AudioDecoder::OpenOwnStream() {
    if (m_stream) return true;
    if (m_path.empty()) return false;
    auto file = std::make_unique<FileByteStream>();
    if (!file->Open(m_path.c_str(), false)) return false;
    // Taken over only once it is open, so a failed open leaves m_stream null.
    m_ownStream = std::move(file);
    m_stream = m_ownStream.get();
    return true;
}

void AudioDecoder::CloseStream() {
    // The caller keeps this stream, so it is rewound for the next open instead of being dropped.
    if (m_streamHandedIn && m_stream) m_stream->Seek(0, ByteStream::kFromStart);
    // An own stream's pointer is cleared before the object is destroyed, so it never dangles.
    m_stream = m_streamHandedIn ? m_stream : nullptr;
    m_ownStream.reset();
}

bool AudioDecoder::OpenFileOnce() {
    Locked lock(m_fileLock);
    // The first result is kept, failure included: a bad file is not tried again until Close,
    // SetFile or SetStream sets the count back to 0.
    if (m_openCount++ > 0) return m_readable;
    m_readable = false;
    if (!OpenOwnStream()) return false;
    m_bits = m_channels = 0;
    m_sampleRate = 0;
    m_length = 0;
    m_readable = OpenFile() && m_bits && m_channels && m_sampleRate;
    // CloseFile also runs after a failed OpenFile, and again from Close because the count stays
    // above 0. Overrides must cope with a half-opened file and with repeated calls.
    if (!m_readable) {
        CloseFile();
        CloseStream();
    }
    return m_readable;
}

bool AudioDecoder::Start() {
    Locked lock(m_lock);
    if (!OpenFileOnce() || !Rewind()) return false;
    m_opened = true;
    m_position = 0;
    // For example, 2 channels of 16 bits give 4 bytes per frame; 176400 bytes are then 44100
    // frames, one second at 44100 Hz.
    m_bytesPerFrame = std::uint32_t(m_channels) * m_bits / 8;
    m_totalFrames = m_bytesPerFrame ? m_length / m_bytesPerFrame : 0;
    m_duration = m_sampleRate ? int(m_totalFrames / m_sampleRate) : 0;
    // Forgets the rest of a block decoded before the rewind.
    m_blockCursor = m_blockEnd = nullptr;
    return true;
}

std::uint32_t AudioDecoder::ReadBlock(void* buffer, std::uint32_t size, bool* end) {
    Locked lock(m_lock);
    std::uint32_t filled = 0;
    bool ended = !m_opened || !m_readable;
    while (!ended && filled < size) {
        const std::uint8_t* data = nullptr;
        std::uint32_t n = size - filled;
        // n goes in as the room left and comes back as the bytes handed out; the copy relies on it
        // never growing. With 5000 bytes of PCM and a 4096-byte buffer, the first call returns
        // 4096 with end false, the second 904 with end true.
        ReadChunk(data, n);
        if (n == 0 || !data) {
            ended = true;
            break;
        }
        std::memcpy(static_cast<std::uint8_t*>(buffer) + filled, data, n);
        filled += n;
        m_position += n;
    }
    if (end) *end = ended;
    return filled;
}

void AudioDecoder::Close() {
    Locked lock(m_lock);
    {
        Locked file(m_fileLock);
        // The decoder is closed before its stream goes away.
        if (m_openCount > 0) CloseFile();
        CloseStream();
        m_openCount = 0;
    }
    m_opened = false;
    m_readable = false;
}

int AudioDecoder::Bits() {
    Locked lock(m_lock);
    return OpenFileOnce() ? m_bits : 0;
}

int AudioDecoder::Channels() {
    Locked lock(m_lock);
    return OpenFileOnce() ? m_channels : 0;
}

int AudioDecoder::SampleRate() {
    Locked lock(m_lock);
    return OpenFileOnce() ? int(m_sampleRate) : 0;
}

std::uint64_t AudioDecoder::LengthBytes() {
    Locked lock(m_lock);
    return OpenFileOnce() ? m_length : 0;
}

int AudioDecoder::Duration() {
    Locked lock(m_lock);
    if (!OpenFileOnce()) return 0;
    // Worked out from the format because Start may not have run. At 176400 bytes per second,
    // 1000000 bytes give 5; the fraction is cut off.
    const std::uint64_t perSecond = std::uint64_t(m_channels) * m_bits / 8 * m_sampleRate;
    return perSecond ? int(m_length / perSecond) : 0;
}

bool AudioDecoder::Readable() {
    Locked lock(m_lock);
    return OpenFileOnce();
}

AudioKind AudioKindOfPath(const char* path) {
    if (!path) return AudioKind::None;
    const char* name = path;
    // Finds the last separator so that a dot in a folder name is not taken for the extension:
    // C:\a.mp3\song gives None.
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return AudioKind::None;
    char ext[5] = {};
    const size_t n = std::strlen(dot + 1);
    // This also keeps the copy within ext and leaves its last bytes zero as terminator.
    if (n != 3) return AudioKind::None;
    for (size_t i = 0; i < n; ++i) {
        const char c = dot[1 + i];
        ext[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    if (std::strcmp(ext, "mp3") == 0) return AudioKind::Mp3;
    if (std::strcmp(ext, "wma") == 0) return AudioKind::Wma;
    if (std::strcmp(ext, "wav") == 0) return AudioKind::Wav;
    return AudioKind::None;
}

std::unique_ptr<AudioDecoder> MakeAudioDecoder(AudioKind kind) {
    switch (kind) {
    case AudioKind::Mp3:
        return std::make_unique<Mp3Decoder>();
    case AudioKind::Wav:
        return std::make_unique<WavDecoder>();
    case AudioKind::Wma:
        return std::make_unique<WmaDecoder>();
    default:
        // AudioKind::None ends here, so callers must check for null.
        return nullptr;
    }
}
