// The sound stream's arithmetic against a fake buffer, the feeder's sleep and the
// choice of decoder by the file name.
#include "viewer/SoundOutput.h"

#include <mmsystem.h>
#include <dsound.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/TestFiles.h"
#include "viewer/AudioDecoder.h"
#include "viewer/MusicPlayer.h"

namespace {

struct SleepCase {
    const char* name;
    std::uint32_t queue, frame, rate;
    DWORD ms;
};
class FeederSleep : public ::testing::TestWithParam<SleepCase> {};

TEST_P(FeederSleep, IsAQuarterOfTheQueueWithinItsBounds) {
    EXPECT_EQ(FeederSleepMilliseconds(GetParam().queue, GetParam().frame, GetParam().rate), GetParam().ms);
}

// The queue's playing time is queue / frame / rate. 88200 / 4 / 22050 is one second, a quarter of
// it 250 ms; at 44100 it is half a second and gives 125. 5000 / 4 / 44100 is 28 ms, whose quarter
// of 7 is below ten and becomes 1. 88200 / 1 / 8000 is 11 seconds, whose quarter is held at 1000.
INSTANTIATE_TEST_SUITE_P(Table, FeederSleep,
                         ::testing::Values(SleepCase{"rate22050", 88200, 4, 22050, 250},
                                           SleepCase{"rate44100", 88200, 4, 44100, 125},
                                           SleepCase{"belowTen", 5000, 4, 44100, 1},
                                           SleepCase{"aboveASecond", 88200, 1, 8000, 1000},
                                           SleepCase{"monoSixteenBits", 88200, 2, 44100, 250}),
                         [](const auto& info) { return std::string(info.param.name); });

// A DirectSound buffer in memory whose cursors and failures the test sets.
struct FakeState {
    std::vector<std::uint8_t> memory;
    DWORD play = 0, write = 0;
    HRESULT nextLock = S_OK;
    int plays = 0, restores = 0, stops = 0;
    DWORD status = 0;
    std::vector<DWORD> lockedAt;
};

class FakeBuffer : public SoundBuffer {
public:
    explicit FakeBuffer(FakeState& s) : m_s(s) {}
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        *play = m_s.play, *write = m_s.write;
        return S_OK;
    }
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                 DWORD* secondBytes) override {
        // The set failure is used up by one call, so a retry succeeds. A failed Lock leaves no
        // entry in lockedAt.
        if (m_s.nextLock != S_OK) {
            const HRESULT r = m_s.nextLock;
            m_s.nextLock = S_OK;
            return r;
        }
        m_s.lockedAt.push_back(offset);
        // A range that runs past the end comes back in two parts: 40,000 bytes at 95,000 of
        // 100,000 are 5,000 at the end and 35,000 from the start.
        const DWORD size = DWORD(m_s.memory.size());
        *first = m_s.memory.data() + offset;
        *firstBytes = std::min(bytes, size - offset);
        *second = bytes > *firstBytes ? m_s.memory.data() : nullptr;
        *secondBytes = bytes - *firstBytes;
        return S_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return S_OK; }
    HRESULT GetStatus(DWORD* status) override {
        *status = m_s.status;
        return S_OK;
    }
    HRESULT Play() override {
        ++m_s.plays;
        // The test that starts a stream twice relies on this status to show that the buffer
        // already loops.
        m_s.status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return S_OK;
    }
    HRESULT Stop() override {
        ++m_s.stops;
        return S_OK;
    }
    HRESULT Restore() override {
        ++m_s.restores;
        return S_OK;
    }

private:
    // Held by reference because the stream owns the buffer, while the test sets the cursors and
    // reads the results from outside. The state has to outlive the stream.
    FakeState& m_s;
};

// A stream over a fake buffer of the given size, 16-bit stereo unless told.
std::unique_ptr<SoundStream> FakeStream(FakeState& s, std::uint32_t size, std::uint16_t channels = 2,
                                        std::uint16_t bits = 16) {
    // 0xEE is neither 16-bit silence (0) nor 8-bit silence (0x80), so finding one of those later
    // shows that the stream wrote it.
    s.memory.assign(size, 0xEE);
    return MakeSoundStream(std::make_unique<FakeBuffer>(s), size, channels, bits, kSoundQueueBytes);
}

TEST(SoundStream, HoldsSilenceAndQueuesAtMostHalfTheBufferInWholeFrames) {
    FakeState s;
    auto stream = FakeStream(s, 44100 * 4 * 2);
    ASSERT_TRUE(stream);
    // Half of 352,800 would be 176,400; the limit here is the smaller size asked for.
    EXPECT_EQ(stream->queueLimit, 88200u);
    EXPECT_EQ(stream->silence, 44100u * 4 * 2);
    EXPECT_EQ(s.memory[100], 0);  // filled with silence
    FakeState small;
    auto six = FakeStream(small, 100000, 2, 24);  // 6 bytes a frame
    // Half is 50,000, cut to 8,333 whole frames of 6 bytes.
    EXPECT_EQ(six->queueLimit, 49998u);
    FakeState eight;
    auto byteSound = FakeStream(eight, 1000, 1, 8);
    EXPECT_EQ(eight.memory[10], 0x80);  // 8-bit silence
}

TEST(SoundStream, WritesFromTheWriteCursorThenAfterItsOwnPosition) {
    FakeState s;
    auto stream = FakeStream(s, 400000);
    s.play = 1000, s.write = 2000;
    std::vector<std::uint8_t> data(200000, 7);
    EXPECT_EQ(WriteSoundStream(*stream, data.data(), 200000), 88200);
    EXPECT_EQ(s.lockedAt.back(), 2000u);
    EXPECT_EQ(stream->writePosition, 2000 + 88200);
    EXPECT_EQ(stream->framesWritten, 88200u / 4);
    // The play cursor moved 10,000 bytes: that much (in whole frames) may follow.
    s.play = 11000, s.write = 12000;
    // 90,200 - 11,000 = 79,200 bytes still wait, so 9,000 fit. That is less than the 10,000
    // played, as the first write started 1,000 bytes ahead of the play cursor.
    EXPECT_EQ(WriteSoundStream(*stream, data.data(), 200000), 88200 - (90200 - 11000));
    EXPECT_EQ(s.lockedAt.back(), 90200u);
    // Nothing more while the queue is full.
    EXPECT_EQ(WriteSoundStream(*stream, data.data(), 200000), 0);
}

TEST(SoundStream, WrapsAcrossTheEndOfTheBuffer) {
    FakeState s;
    auto stream = FakeStream(s, 100000);  // a queue of 50,000
    s.play = 90000, s.write = 95000;
    std::vector<std::uint8_t> data(40000);
    // 251 does not divide 5,000, so data[5000] is 231 and not 0: a second part copied from the
    // start of the data would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i % 251);
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 40000), 40000);
    EXPECT_EQ(stream->writePosition, (95000 + 40000) % 100000);
    EXPECT_EQ(s.memory[95000], data[0]);
    EXPECT_EQ(s.memory[99999], data[4999]);
    EXPECT_EQ(s.memory[0], data[5000]);
    EXPECT_EQ(s.memory[34999], data[39999]);
}

TEST(SoundStream, WriteCursorMoreThanHalfABufferAheadCountsAsThePlayCursor) {
    FakeState s;
    auto stream = FakeStream(s, 100000);
    s.play = 1000, s.write = 70000;
    std::vector<std::uint8_t> data(1000);
    // The write cursor is 69,000 ahead of the play cursor, over half of 100,000, so the write
    // starts at 1,000.
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 1000), 1000);
    EXPECT_EQ(s.lockedAt.back(), 1000u);
}

TEST(SoundStream, UnderrunRestartsAtDirectSoundsWriteCursor) {
    FakeState s;
    auto stream = FakeStream(s, 100000);
    std::vector<std::uint8_t> data(4000);
    s.play = 0, s.write = 1000;
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 4000), 4000);  // own position 5000
    // The stream ran dry: both cursors passed the own position long ago.
    s.play = 30000, s.write = 31000;
    // The own position of 5,000 lies behind the play cursor; sound put there would be heard most
    // of a round later, so the stream starts again at 31,000.
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 4000), 4000);
    EXPECT_TRUE(stream->underrun);
    EXPECT_EQ(s.lockedAt.back(), 31000u);
    EXPECT_EQ(stream->writePosition, 35000);
    // Once the silence is used up the Part's test no longer sees it; a play
    // cursor past the own position is still a run dry stream.
    stream->silence = 0;
    // Counted round the ring, 35,000 is 55,000 ahead of 80,000, more than the 50,000 the queue may
    // hold, so playing must have overtaken writing.
    s.play = 80000, s.write = 81000;
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 4000), 4000);
    EXPECT_TRUE(stream->underrun);
    EXPECT_EQ(s.lockedAt.back(), 81000u);
}

TEST(SoundStream, LostBufferIsRestoredAndRefilledAndOtherFailuresAreNegative) {
    FakeState s;
    auto stream = FakeStream(s, 100000);
    std::vector<std::uint8_t> data(4000, 9);
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 4000), 4000);
    s.nextLock = DSERR_BUFFERLOST;
    // 0 says that nothing was taken, which callers can tell from the negative result of a real
    // failure.
    EXPECT_EQ(WriteSoundStream(*stream, data.data(), 4000), 0);
    EXPECT_EQ(s.restores, 1);
    EXPECT_EQ(stream->writePosition, -1);
    // The first write put nines here, so 0 shows the refill.
    EXPECT_EQ(s.memory[10], 0);  // refilled with silence
    EXPECT_EQ(stream->silence, 100000u);
    s.nextLock = DSERR_INVALIDCALL;
    EXPECT_LT(WriteSoundStream(*stream, data.data(), 4000), 0);
}

TEST(SoundStream, PlayAskedBeforeTheFirstWriteStartsWithIt) {
    FakeState s;
    auto stream = FakeStream(s, 100000);
    ASSERT_TRUE(StartSoundStream(*stream));
    // Nothing has been written yet, so playing would give silence; the wish is kept and the first
    // write carries it out.
    EXPECT_TRUE(stream->playRequested);
    EXPECT_EQ(s.plays, 0);
    std::vector<std::uint8_t> data(4000);
    ASSERT_EQ(WriteSoundStream(*stream, data.data(), 4000), 4000);
    EXPECT_EQ(s.plays, 1);
    ASSERT_TRUE(StartSoundStream(*stream));  // already playing looped
    EXPECT_EQ(s.plays, 1);
}

TEST(SoundStream, CreateRefusesDevicesBeyondTheTableAndEightBits) {
    // Fills the device table before it is counted. Indices end at SoundDeviceCount() - 1, so the
    // count itself is the first one too high.
    RefreshSoundDevices();
    EXPECT_EQ(CreateSoundStream(SoundDeviceCount(), 44100, 2, 16, true, kSoundQueueBytes), nullptr);
    EXPECT_EQ(CreateSoundStream(-1, 44100, 2, 16, true, kSoundQueueBytes), nullptr);
    EXPECT_EQ(CreateSoundStream(0, 22050, 1, 8, true, kSoundQueueBytes), nullptr);
    for (int n = 0; n < SoundDeviceCount(); ++n) {
        // Playback devices are passed over: whether one opens would depend on the machine.
        if (!IsPlaybackDevice(n)) {
            EXPECT_EQ(CreateSoundStream(n, 44100, 2, 16, true, kSoundQueueBytes), nullptr) << "capture device " << n;
        }
    }
}

TEST(AudioKind, ComesFromTheFileNamesOwnExtension) {
    // The last extension of the last path part decides, in upper or lower case. Folder names do
    // not count, and in x.mp3.exe the .exe wins.
    EXPECT_EQ(AudioKindOfPath("C:\\TEMP\\a.wav.dir\\x.MP3"), AudioKind::Mp3);
    EXPECT_EQ(AudioKindOfPath("C:\\music.mp3\\track.Wav"), AudioKind::Wav);
    EXPECT_EQ(AudioKindOfPath("C:\\x.mp3\\track.tmp"), AudioKind::None);
    EXPECT_EQ(AudioKindOfPath("C:\\x.wma"), AudioKind::Wma);
    EXPECT_EQ(AudioKindOfPath("C:\\x.mp3.exe"), AudioKind::None);
    EXPECT_EQ(AudioKindOfPath("C:\\noext"), AudioKind::None);
    EXPECT_EQ(AudioKindOfPath(""), AudioKind::None);
}

}  // namespace
