#pragma once
// The background music: one temporary music file at a time, decoded on a
// feeder thread and written a little ahead of DirectSound's play cursor; the
// end of the track is posted to a window.
//
// Invariants:
//  1. A stop is a request (an event) the feeder waits on between partial
//     writes, with the sleep time as its time-out and outside any lock; the
//     feeder is never suspended to stop it.
//  2. The owner joins the feeder before anything the feeder uses is
//     destroyed; the join is bounded by the feeder's wait on the stop event.
//  3. The end message is posted once, only when the track played to its end.
#include "framework/KWin32.h"

#include <cstdint>
#include <memory>

#include "framework/KWorkerThread.h"

class AudioDecoder;
struct SoundStream;
class MusicFeeder;

struct MusicPlayer {
    HWND window = nullptr;
    UINT message = 0;
    std::unique_ptr<AudioDecoder> decoder;
    std::unique_ptr<SoundStream> stream;
    std::unique_ptr<MusicFeeder> feeder;
    std::uint64_t bytesWritten = 0;  // of the track so far
    std::uint32_t queueSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint16_t bits = 0, channels = 0;
    HANDLE stopEvent = nullptr;
    CRITICAL_SECTION lock;  // the sound-stream writes and the byte count
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;
};

// Milliseconds the feeder sleeps between partial writes: a quarter of the
// queue's playing time, 1 below 10, at most 1000.
DWORD FeederSleepMilliseconds(std::uint32_t queueSize, std::uint32_t bytesPerFrame, std::uint32_t sampleRate);

// A player of the file (ANSI path), its feeder not yet running; null when no
// decoder reads the file's kind, the file cannot be decoded, or no sound
// stream can be made for it.
std::unique_ptr<MusicPlayer> CreateMusicPlayer(HWND window, UINT message, const char* path);
bool StartMusicPlayer(MusicPlayer& player);
// Asks the feeder to stop and waits for it: no end message follows.
void StopMusicPlayer(MusicPlayer& player);
void FreeMusicPlayer(std::unique_ptr<MusicPlayer>& player);

class MusicFeeder : public KWorkerThread {
public:
    explicit MusicFeeder(MusicPlayer& player) : m_player(player) {}
    ~MusicFeeder() override;

protected:
    int Run() override;

private:
    MusicPlayer& m_player;
};
