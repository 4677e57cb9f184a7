/*
 * Plays one music file by moving decoded blocks from an AudioDecoder into a sound stream on a
 * feeder thread. CreateMusicPlayer prepares decoder, stream and feeder in that order,
 * StartMusicPlayer resumes the feeder, and MusicFeeder::Run then decodes a block, offers it to the
 * stream and sleeps whenever the stream cannot take the rest. The stop event links the owner with
 * the feeder: setting it ends Run at its next check, after which the feeder can be joined and the
 * rest freed.
 */
#include "viewer/MusicPlayer.h"

#include <algorithm>
#include <vector>

#include "viewer/AudioDecoder.h"
#include "viewer/SoundOutput.h"

namespace {

constexpr std::uint32_t kFeedBlock = 16000;

}  // namespace

MusicPlayer::MusicPlayer() {
    ::InitializeCriticalSection(&lock);
    // Manual-reset, so a stop seen by one check in Run is still seen by the later ones. Nothing
    // here resets it, so a stopped player cannot play again; a new one has to be made.
    stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

MusicPlayer::~MusicPlayer() {
    // The feeder goes first: it uses everything else (invariant 2).
    if (stopEvent) ::SetEvent(stopEvent);
    feeder.reset();
    FreeSoundStream(stream);
    if (decoder) decoder->Close();
    decoder.reset();
    if (stopEvent) ::CloseHandle(stopEvent);
    ::DeleteCriticalSection(&lock);
}

DWORD FeederSleepMilliseconds(std::uint32_t queueSize, std::uint32_t bytesPerFrame, std::uint32_t sampleRate) {
    const std::uint64_t perSecond = std::uint64_t(bytesPerFrame) * sampleRate;
    if (perSecond == 0) return 1000;
    // A queue of 88200 bytes at 176400 bytes a second plays for 500 ms, so the sleep is 125 ms and
    // the feeder wakes several times before the queue can run dry. The 64-bit product keeps
    // queueSize * 1000 from overflowing.
    const std::uint64_t ms = std::uint64_t(queueSize) * 1000 / perSecond / 4;
    if (ms < 10) return 1;
    return DWORD(std::min<std::uint64_t>(ms, 1000));
}

std::unique_ptr<MusicPlayer> CreateMusicPlayer(HWND window, UINT message, const char* path) {
    if (!path || !*path) return nullptr;
    auto decoder = MakeAudioDecoder(AudioKindOfPath(path));
    if (!decoder) return nullptr;
    auto player = std::make_unique<MusicPlayer>();
    // Each early return from here on destroys the half-built player, whose destructor copes with a
    // missing event, feeder, stream or decoder.
    if (!player->stopEvent) return nullptr;
    player->window = window;
    player->message = message;
    decoder->SetFile(path);
    player->sampleRate = std::uint32_t(decoder->SampleRate());
    player->bits = std::uint16_t(decoder->Bits());
    player->channels = std::uint16_t(decoder->Channels());
    if (!player->sampleRate || !player->bits || !player->channels) return nullptr;
    player->bytesPerFrame = std::uint32_t(player->channels) * player->bits / 8;
    player->queueSize = kSoundQueueBytes;
    player->decoder = std::move(decoder);
    RefreshSoundDevices();
    // The stream refuses sample sizes that are not whole bytes, so bytesPerFrame is at least 1
    // once the feeder exists and Run can divide by it.
    player->stream = CreateSoundStream(0, player->sampleRate, player->channels, player->bits, true, player->queueSize);
    if (!player->stream) return nullptr;
    player->feeder = std::make_unique<MusicFeeder>(*player);
    if (!player->feeder->Start(true, false)) return nullptr;
    return player;
}

bool StartMusicPlayer(MusicPlayer& player) { return player.feeder && player.feeder->Resume(); }

void StopMusicPlayer(MusicPlayer& player) {
    ::SetEvent(player.stopEvent);
    if (player.feeder) player.feeder->StopAndWait();
}

void FreeMusicPlayer(std::unique_ptr<MusicPlayer>& player) { player.reset(); }

MusicFeeder::~MusicFeeder() {
    ::SetEvent(m_player.stopEvent);
    StopAndWait();
}

int MusicFeeder::Run() {
    MusicPlayer& p = m_player;
    const DWORD sleep = FeederSleepMilliseconds(p.queueSize, p.bytesPerFrame, p.sampleRate);
    auto stopped = [&p](DWORD wait) { return ::WaitForSingleObject(p.stopEvent, wait) == WAIT_OBJECT_0; };
    bool stop = stopped(0);
    // Whole frames of a block; a short last block is padded with silence.
    const std::uint32_t blockBytes = kFeedBlock - kFeedBlock % p.bytesPerFrame;
    std::vector<std::uint8_t> block(blockBytes);
    if (!stop && p.decoder->Start() && StartSoundStream(*p.stream)) {
        bool end = false, failed = false;
        while (!end && !failed && !stop) {
            std::fill(block.begin(), block.end(), std::uint8_t(p.bits == 8 ? 0x80 : 0));
            const std::uint32_t got = p.decoder->ReadBlock(block.data(), blockBytes, &end);
            if (got == 0) break;
            std::uint32_t taken = 0;
            while (taken < blockBytes) {
                ::EnterCriticalSection(&p.lock);
                const int n = WriteSoundStream(*p.stream, block.data() + taken, blockBytes - taken);
                if (n > 0) {
                    // The decoded bytes of what was taken, not the padding.
                    const std::uint32_t before = taken;
                    taken += std::uint32_t(n);
                    // With 10000 decoded bytes in a 16000-byte block, a write that moves taken
                    // from 8000 to 16000 adds 10000 - 8000 = 2000.
                    p.bytesWritten += std::min(taken, got) - std::min(before, got);
                }
                ::LeaveCriticalSection(&p.lock);
                if (n < 0) {
                    failed = true;
                    break;
                }
                if (taken < blockBytes && stopped(sleep)) {
                    stop = true;
                    break;
                }
            }
        }
        StopSoundStream(*p.stream);
    }
    stop = stop || stopped(0);
    if (!stop && p.window) ::PostMessageW(p.window, p.message, 0, 0);
    return 0;
}
