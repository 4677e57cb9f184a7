/*
 * Plays PCM through DirectSound by keeping a looping ring buffer filled a bounded distance ahead
 * of its play cursor. RefreshSoundDevices must run first, since CreateSoundStream accepts only a
 * device listed in the process-wide table; the stream then holds a counted reference to that
 * device until FreeSoundStream. StartSoundStream on an empty stream only records the wish to play,
 * and the first WriteSoundStream that stores data starts the buffer. Play calls are handed to one
 * dedicated thread with a pair of events under a lock. A stream's own fields are not locked here,
 * so its callers have to take turns.
 */
#include "viewer/SoundOutput.h"

#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>
#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/KSubclass.h"

namespace {

constexpr int kMaxDevices = 59;
// KSDATAFORMAT_SUBTYPE_PCM, written out so that no GUID library is needed.
constexpr GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr DWORD kRefreshMilliseconds = 30000;

// An entry keeps its place in the table once added, so its index serves as the device's handle in
// streams; a refresh of a known device changes only number.
struct SoundDevice {
    int number = -1;  // in the last enumeration; -1: not found then
    int kind = 1;     // 1 playback, 0 capture
    IDirectSound* sound = nullptr;
    int references = 0;
    GUID guid = {};
    bool hasGuid = false;
};

// The process-wide device table and the play thread: one sound output for
// the whole program, as there is one speaker.
struct SoundOutputState {
    SoundDevice devices[kMaxDevices];
    int deviceCount = 0;
    int found = 0;
    DWORD refreshedAt = 0;
    bool refreshed = false;
    // The play thread.
    CRITICAL_SECTION playLock;
    HANDLE playThread = nullptr, requestEvent = nullptr, doneEvent = nullptr;
    // request and result pass between a caller and the play thread: playLock admits one caller at
    // a time and the events order the accesses. A null request tells the thread to exit.
    SoundStream* request = nullptr;
    HRESULT result = S_OK;
    SoundOutputState() { ::InitializeCriticalSection(&playLock); }
};
SoundOutputState& Output() {
    static SoundOutputState state;
    return state;
}

struct Enumeration {
    int kind;
    int next;
    int reported = 0;
    bool onlyDefault = false;
};

BOOL CALLBACK OnDevice(LPGUID guid, LPCSTR, LPCSTR, LPVOID context) {
    return BOOL(GuardedCall([&]() -> LRESULT {
        auto& e = *static_cast<Enumeration*>(context);
        SoundOutputState& s = Output();
        const int number = e.next++;
        ++e.reported;
        e.onlyDefault = e.reported == 1 && guid == nullptr;
        for (int i = 0; i < s.deviceCount; ++i) {
            SoundDevice& d = s.devices[i];
            // A null GUID stands for the default device and matches only an entry of the same kind
            // stored without one.
            const bool same = d.kind == e.kind && (guid ? d.hasGuid && ::IsEqualGUID(d.guid, *guid) : !d.hasGuid);
            if (same) {
                d.number = number;
                return TRUE;
            }
        }
        if (s.deviceCount < kMaxDevices) {
            SoundDevice& d = s.devices[s.deviceCount++];
            d.number = number;
            d.kind = e.kind;
            d.hasGuid = guid != nullptr;
            if (guid) d.guid = *guid;
        }
        return TRUE;
    }));
}

// The last device of the kind is marked not found when the enumeration
// reported only the default device with no GUID.
void DropLoneDefault(const Enumeration& e) {
    if (!(e.reported == 1 && e.onlyDefault)) return;
    SoundOutputState& s = Output();
    for (int i = 0; i < s.deviceCount; ++i)
        if (s.devices[i].kind == e.kind && !s.devices[i].hasGuid) s.devices[i].number = -1;
}

bool OpenDevice(int n) {
    SoundDevice& d = Output().devices[n];
    // The count rises even when opening fails, so the caller has to call CloseDevice in both
    // cases.
    if (d.references++ > 0) return d.sound != nullptr;
    if (FAILED(::DirectSoundCreate(d.hasGuid ? &d.guid : nullptr, &d.sound, nullptr)) || !d.sound) {
        d.sound = nullptr;
        return false;
    }
    HWND owner = ::GetForegroundWindow();
    d.sound->SetCooperativeLevel(owner ? owner : ::GetDesktopWindow(), DSSCL_NORMAL);
    return true;
}

void CloseDevice(int n) {
    if (n < 0 || n >= Output().deviceCount) return;
    SoundDevice& d = Output().devices[n];
    if (d.references > 0 && --d.references == 0 && d.sound) {
        d.sound->Release();
        d.sound = nullptr;
    }
}

DWORD WINAPI PlayThread(void*) {
    SoundOutputState& s = Output();
    for (;;) {
        ::WaitForSingleObject(s.requestEvent, INFINITE);
        SoundStream* stream = s.request;
        if (!stream) return 0;
        s.result = stream->buffer ? stream->buffer->Play() : E_POINTER;
        ::SetEvent(s.doneEvent);
    }
}

bool EnsurePlayThread() {
    SoundOutputState& s = Output();
    if (s.playThread) return true;
    // Auto-reset events: each set releases one wait, so a request is played once and its answer is
    // not taken for the next one's.
    s.requestEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    s.doneEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (s.requestEvent && s.doneEvent) s.playThread = ::CreateThread(nullptr, 0, PlayThread, nullptr, 0, nullptr);
    return s.playThread != nullptr;
}

HRESULT PlayOnPlayThread(SoundStream& stream) {
    SoundOutputState& s = Output();
    if (!s.playThread) return stream.buffer->Play();  // a stream of the tests' own
    ::EnterCriticalSection(&s.playLock);
    // The lock is held until the answer is read, else another caller could replace request or take
    // this result.
    s.request = &stream;
    ::SetEvent(s.requestEvent);
    ::WaitForSingleObject(s.doneEvent, INFINITE);
    const HRESULT result = s.result;
    s.request = nullptr;
    ::LeaveCriticalSection(&s.playLock);
    return result;
}

// A DirectSound buffer behind the seam.
class DirectSoundBufferAdapter : public SoundBuffer {
public:
    explicit DirectSoundBufferAdapter(IDirectSoundBuffer* buffer) : m_buffer(buffer) {}
    ~DirectSoundBufferAdapter() override { m_buffer->Release(); }
    DirectSoundBufferAdapter(const DirectSoundBufferAdapter&) = delete;
    DirectSoundBufferAdapter& operator=(const DirectSoundBufferAdapter&) = delete;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override { return m_buffer->GetCurrentPosition(play, write); }
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                 DWORD* secondBytes) override {
        return m_buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, 0);
    }
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override {
        return m_buffer->Unlock(first, firstBytes, second, secondBytes);
    }
    HRESULT GetStatus(DWORD* status) override { return m_buffer->GetStatus(status); }
    // Looping, because the stream treats the buffer as a ring and keeps writing ahead of the play
    // cursor.
    HRESULT Play() override { return m_buffer->Play(0, 0, DSBPLAY_LOOPING); }
    HRESULT Stop() override { return m_buffer->Stop(); }
    HRESULT Restore() override { return m_buffer->Restore(); }

private:
    IDirectSoundBuffer* m_buffer;
};

// Bytes from one ring position forward to another, both below size: from 900 to 100 in 1000 is
// (100 + 1000 - 900) % 1000 = 200. Equal positions give 0, so a full ring would look empty.
std::uint32_t Distance(std::uint32_t from, std::uint32_t to, std::uint32_t size) { return (to + size - from) % size; }

void FillSilence(SoundStream& stream) {
    void *first = nullptr, *second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    if (FAILED(stream.buffer->Lock(0, stream.bufferBytes, &first, &firstBytes, &second, &secondBytes))) return;
    // 8-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed around 0.
    const int fill = stream.bits == 8 ? 0x80 : 0;
    if (first) std::memset(first, fill, firstBytes);
    if (second) std::memset(second, fill, secondBytes);
    stream.buffer->Unlock(first, firstBytes, second, secondBytes);
    // The bytes taken to still hold this fill; WriteSoundStream lowers the count as it stores
    // data.
    stream.silence = stream.bufferBytes;
}

void RestoreLost(SoundStream& stream) {
    stream.buffer->Restore();
    FillSilence(stream);
    // Restoring brings back the memory but not its contents, so the old position means nothing; -1
    // makes the next write begin at DirectSound's write cursor.
    stream.writePosition = -1;
}

}  // namespace

int RefreshSoundDevices() {
    SoundOutputState& s = Output();
    const DWORD now = ::timeGetTime();
    // Unsigned subtraction survives the wrap of timeGetTime: from 0xFFFFFF00 to 0x100 is 0x200, or
    // 512 ms.
    if (s.refreshed && now - s.refreshedAt < kRefreshMilliseconds) return s.found;
    // Entries that the enumerations below do not report keep this -1, and IsPlaybackDevice refuses
    // them.
    for (int i = 0; i < s.deviceCount; ++i) s.devices[i].number = -1;
    Enumeration playback{1, 0};
    ::DirectSoundEnumerateA(OnDevice, &playback);
    DropLoneDefault(playback);
    Enumeration capture{0, playback.next};
    ::DirectSoundCaptureEnumerateA(OnDevice, &capture);
    DropLoneDefault(capture);
    s.refreshedAt = now;
    s.refreshed = true;
    s.found = capture.next;
    return s.found;
}

int SoundDeviceCount() { return Output().deviceCount; }

bool IsPlaybackDevice(int n) {
    const SoundOutputState& s = Output();
    return n >= 0 && n < s.deviceCount && s.devices[n].kind == 1 && s.devices[n].number >= 0;
}

std::unique_ptr<SoundStream> MakeSoundStream(std::unique_ptr<SoundBuffer> buffer, std::uint32_t bufferBytes,
                                             std::uint16_t channels, std::uint16_t bits, std::uint32_t queueSize) {
    const std::uint32_t frame = std::uint32_t(channels) * bits / 8;
    if (!buffer || frame == 0 || bufferBytes < frame) return nullptr;
    auto stream = std::make_unique<SoundStream>();
    stream->buffer = std::move(buffer);
    stream->bufferBytes = bufferBytes;
    stream->channels = channels;
    stream->bits = bits;
    stream->bytesPerFrame = frame;
    // At most half the buffer, so that a much larger distance can be read as a play cursor that
    // has passed the data. Cut to whole frames: 50000 bytes with 6-byte frames become 49998.
    const std::uint32_t limit = std::min(queueSize, bufferBytes / 2);
    stream->queueLimit = limit - limit % frame;
    FillSilence(*stream);
    return stream;
}

std::unique_ptr<SoundStream> CreateSoundStream(int device, std::uint32_t rate, std::uint16_t channels,
                                               std::uint16_t bits, bool refuse8Bit, std::uint32_t queueSize) {
    if (!IsPlaybackDevice(device) || (bits == 8 && refuse8Bit) || channels == 0 || rate == 0 || bits == 0 ||
        bits % 8 != 0 || !EnsurePlayThread())
        return nullptr;
    // The buffer takes the decoder's own format, so every kind plays at its
    // speed and pitch.
    const std::uint32_t frame = std::uint32_t(channels) * bits / 8;
    const std::uint64_t bytes = std::uint64_t(rate) * frame * kSoundBufferSeconds;
    if (bytes > DSBSIZE_MAX) return nullptr;
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.wFormatTag = WAVE_FORMAT_PCM;
    format.Format.nChannels = channels;
    format.Format.nSamplesPerSec = rate;
    format.Format.wBitsPerSample = bits;
    format.Format.nBlockAlign = WORD(frame);
    format.Format.nAvgBytesPerSec = rate * frame;
    // The plain PCM tag describes at most two channels and 16 bits; beyond that the extensible
    // form also names the valid bits and the speakers. Six channels get the mask (1 << 6) - 1 =
    // 0x3F, the lowest six speaker positions.
    if (channels > 2 || bits > 16) {
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.cbSize = sizeof format - sizeof format.Format;
        format.Samples.wValidBitsPerSample = bits;
        format.dwChannelMask = channels == 1   ? SPEAKER_FRONT_CENTER
                               : channels == 2 ? SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT
                                               : (1u << channels) - 1;
        format.SubFormat = kSubtypePcm;
    }
    if (!OpenDevice(device)) {
        CloseDevice(device);
        return nullptr;
    }
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    // With GLOBALFOCUS the buffer stays audible while another program's window has the focus.
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = DWORD(bytes);
    desc.lpwfxFormat = &format.Format;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(Output().devices[device].sound->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) {
        CloseDevice(device);
        return nullptr;
    }
    // The adapter owns the buffer from here, so a refused stream releases it before the device is
    // closed.
    auto stream =
        MakeSoundStream(std::make_unique<DirectSoundBufferAdapter>(buffer), DWORD(bytes), channels, bits, queueSize);
    if (!stream) {
        CloseDevice(device);
        return nullptr;
    }
    stream->device = device;
    return stream;
}

bool StartSoundStream(SoundStream& stream) {
    DWORD status = 0;
    if (FAILED(stream.buffer->GetStatus(&status))) return false;
    if (status & DSBSTATUS_BUFFERLOST) {
        RestoreLost(stream);
        status = 0;
    }
    if ((status & DSBSTATUS_PLAYING) && (status & DSBSTATUS_LOOPING)) return true;
    // Starting now would only loop silence, so the first write that stores data does it.
    if (stream.framesWritten == 0) {
        stream.playRequested = true;
        return true;
    }
    return SUCCEEDED(PlayOnPlayThread(stream));
}

// Returns the bytes taken, 0 when no whole frame fits or a lost buffer was just restored, -1 on
// failure; the caller offers the untaken rest again later. In a 1000-byte ring with limit 400,
// play at 100 and own position 300, 200 bytes are queued, so at most 200 more fit and the position
// becomes 500.
int WriteSoundStream(SoundStream& stream, const void* bytes, std::uint32_t length) {
    DWORD play = 0, write = 0;
    if (FAILED(stream.buffer->GetCurrentPosition(&play, &write))) return -1;
    const std::uint32_t size = stream.bufferBytes;
    play %= size;
    write %= size;
    // A write cursor more than half a buffer ahead is taken to be at the play cursor.
    if (Distance(play, write, size) > size / 2) write = play;
    stream.underrun = false;
    std::uint32_t writable = stream.queueLimit;
    if (stream.writePosition >= 0) {
        const std::uint32_t own = std::uint32_t(stream.writePosition);
        // Run dry: the own position lies further ahead of DirectSound's write
        // cursor than anything queued could, and what was left has played; or
        // the play cursor has passed the own position (nothing is ever queued
        // further than the limit beyond DirectSound's write cursor), which
        // would otherwise stop the stream for good.
        const std::uint32_t queued = Distance(play, own, size);
        // In the same ring, own position 100 with play at 200 and write at 250 gives queued = 900,
        // more than 400 + 50, so writing restarts at 250.
        if ((Distance(write, own, size) > stream.queueLimit && stream.silence >= size - stream.queueLimit) ||
            queued > stream.queueLimit + Distance(play, write, size)) {
            stream.underrun = true;
        } else {
            writable = queued < stream.queueLimit ? stream.queueLimit - queued : 0;
        }
    }
    writable -= writable % stream.bytesPerFrame;
    std::uint32_t n = std::min(length, writable);
    n -= n % stream.bytesPerFrame;
    if (n == 0) return 0;
    const bool restart = stream.writePosition < 0 || stream.underrun;
    // A restart goes to the write cursor, since DirectSound may already be reading what lies
    // between the play and the write cursor.
    const std::uint32_t start = restart ? write : std::uint32_t(stream.writePosition);
    void *first = nullptr, *second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    const HRESULT locked = stream.buffer->Lock(start, n, &first, &firstBytes, &second, &secondBytes);
    if (locked == DSERR_BUFFERLOST) {
        RestoreLost(stream);
        return 0;
    }
    if (FAILED(locked)) return -1;
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    // A range crossing the end of the ring comes back in two parts: 200 bytes from 900 in 1000 are
    // 100 at the end and 100 at the beginning.
    const DWORD a = std::min<DWORD>(firstBytes, n), b = std::min<DWORD>(secondBytes, n - a);
    if (first) std::memcpy(first, from, a);
    if (second) std::memcpy(second, from + a, b);
    stream.buffer->Unlock(first, a, second, b);
    stream.writePosition = (start + n) % size;
    stream.framesWritten += n / stream.bytesPerFrame;
    stream.silence = stream.silence > n ? stream.silence - n : 0;
    // The start held back by StartSoundStream happens here, once the buffer holds real data.
    if (stream.playRequested && restart) {
        stream.playRequested = false;
        if (FAILED(PlayOnPlayThread(stream))) return -1;
    }
    return int(n);
}

void StopSoundStream(SoundStream& stream) {
    if (stream.buffer) stream.buffer->Stop();
}

void FreeSoundStream(std::unique_ptr<SoundStream>& stream) {
    if (!stream) return;
    // The index is copied out before the stream holding it goes, and the buffer is released before
    // the device that created it.
    const int device = stream->device;
    stream->buffer.reset();
    stream.reset();
    CloseDevice(device);
}

void EndSoundOutput() {
    SoundOutputState& s = Output();
    if (s.playThread) {
        ::EnterCriticalSection(&s.playLock);
        // Taking the lock lets a play request in progress finish; the null request then makes
        // PlayThread return.
        s.request = nullptr;
        ::SetEvent(s.requestEvent);
        ::LeaveCriticalSection(&s.playLock);
        ::WaitForSingleObject(s.playThread, 5000);
        ::CloseHandle(s.playThread);
        s.playThread = nullptr;
    }
    if (s.requestEvent) ::CloseHandle(s.requestEvent);
    if (s.doneEvent) ::CloseHandle(s.doneEvent);
    s.requestEvent = s.doneEvent = nullptr;
    // Releases the devices whatever their counts; with the counts at 0 a later CloseDevice does
    // nothing.
    for (int i = 0; i < s.deviceCount; ++i) {
        if (s.devices[i].sound) s.devices[i].sound->Release();
        s.devices[i].sound = nullptr;
        s.devices[i].references = 0;
    }
}
