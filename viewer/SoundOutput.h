#pragma once
// The sound output of the background music: the table of DirectSound devices,
// a streaming secondary buffer fed a little ahead of its play cursor, and the
// one thread that issues DirectSound's Play.
//
// Invariants:
//  1. The buffer holds two seconds of the stream's own format (the decoder's
//     channels and bits); at most the queue limit lies written ahead of the
//     play cursor, in whole frames.
//  2. Positions are taken modulo the buffer size; the own write position is
//     -1 until the first write and after a lost buffer.
//  3. Play is always issued on the play thread, one request at a time.
#include "framework/KWin32.h"

#include <cstdint>
#include <memory>

// The part of a DirectSound buffer the stream uses: the seam the tests fake.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                         DWORD* secondBytes) = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Play() = 0;  // from the start of the buffer, looping
    virtual HRESULT Stop() = 0;
    virtual HRESULT Restore() = 0;
};

struct SoundStream {
    int device = -1;
    std::unique_ptr<SoundBuffer> buffer;
    std::uint32_t bufferBytes = 0;
    std::uint32_t queueLimit = 0;
    std::uint16_t channels = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint16_t bits = 0;
    std::uint64_t framesWritten = 0;
    std::int64_t writePosition = -1;
    bool playRequested = false;
    std::uint32_t silence = 0;  // bytes of silence still ahead in the buffer
    bool underrun = false;
};

// The queue a player keeps and the buffer's length in seconds.
constexpr std::uint32_t kSoundQueueBytes = 88200;
constexpr std::uint32_t kSoundBufferSeconds = 2;

// Refreshes the device table unless it was refreshed less than 30 s ago;
// answers the number of devices the last enumeration found.
int RefreshSoundDevices();
// The device table's entry count and whether entry n is a playback device
// found by the last enumeration.
int SoundDeviceCount();
bool IsPlaybackDevice(int n);

// A stream on device n in the given format, or null: refused for a device
// beyond the table, a capture device, one not present, a play thread that does
// not run, and 8-bit sound when refuse8Bit is set.
std::unique_ptr<SoundStream> CreateSoundStream(int device, std::uint32_t rate, std::uint16_t channels,
                                               std::uint16_t bits, bool refuse8Bit, std::uint32_t queueSize);
// A stream over a buffer of the caller's (the tests' fake), filled with silence.
std::unique_ptr<SoundStream> MakeSoundStream(std::unique_ptr<SoundBuffer> buffer, std::uint32_t bufferBytes,
                                             std::uint16_t channels, std::uint16_t bits, std::uint32_t queueSize);
bool StartSoundStream(SoundStream& stream);
// Bytes taken (0 when the queue is full or the buffer was lost and refilled),
// negative on another failure.
int WriteSoundStream(SoundStream& stream, const void* bytes, std::uint32_t length);
void StopSoundStream(SoundStream& stream);
void FreeSoundStream(std::unique_ptr<SoundStream>& stream);

// Ends the play thread and releases the devices (at the program's end).
void EndSoundOutput();
