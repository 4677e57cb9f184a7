// The music player for real, through DirectSound on the test run's ALSA null
// device: tracks play to their end and post it once to a window.
#include "viewer/MusicPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "testsupport/TestFiles.h"
#include "viewer/tests/ui/MusicTestSupport.h"
#include "viewer/AudioDecoder.h"
#include "viewer/SoundOutput.h"

namespace {

using musictest::Ansi;
using musictest::EndWindow;
using musictest::kTrackEnded;
using musictest::ToneWav;

// Format and length of one generated WAV, from which the expected byte count follows: stereo16
// gives 2.0 * 44100 = 88200 frames of 2 * 2 bytes, so 352800 bytes; stereo24 gives 24000 frames of
// 2 * 3 bytes, so 144000.
struct TrackCase {
    const char* name;
    double seconds;
    int rate, channels, bits;
};
class PlayedTracks : public ::testing::TestWithParam<TrackCase> {};

// The end arrives as a window message, so it is counted only while this thread pumps in
// WaitForEnds. The byte total is cut to whole frames the same way ToneWavBytes cuts it, or the two
// could differ by a frame.
TEST_P(PlayedTracks, PlayToTheirEndAndPostTheEndOnce) {
    testsupport::ScratchFolder folder;
    const TrackCase& c = GetParam();
    const std::string path = ToneWav(folder, L"track.wav", c.seconds, c.rate, c.channels, c.bits);
    EndWindow window;
    auto player = CreateMusicPlayer(window.Handle(), kTrackEnded, path.c_str());
    ASSERT_TRUE(player) << "no sound stream: is the ALSA null device the default?";
    EXPECT_EQ(player->bits, c.bits);
    EXPECT_EQ(player->channels, c.channels);
    ASSERT_TRUE(StartMusicPlayer(*player));
    EXPECT_TRUE(window.WaitForEnds(1, 30000));
    window.WaitForEnds(2, 500);  // a second message would come now
    EXPECT_EQ(EndWindow::Ends(), 1);
    // Every decoded byte reached the sound buffer.
    EXPECT_EQ(player->bytesWritten, std::uint64_t(int(c.seconds * c.rate)) * c.channels * c.bits / 8);
    FreeMusicPlayer(player);
}

// The lambda makes each name the suffix of its test, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Wav, PlayedTracks,
                         ::testing::Values(TrackCase{"stereo16", 2.0, 44100, 2, 16},
                                           TrackCase{"mono16", 1.0, 22050, 1, 16},
                                           TrackCase{"stereo24", 0.5, 48000, 2, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MusicPlayer, ShortMp3PlaysToItsEnd) {
    EndWindow window;
    const std::string path = Ansi(testsupport::TestDataFile(L"plain.mp3"));
    auto player = CreateMusicPlayer(window.Handle(), kTrackEnded, path.c_str());
    ASSERT_TRUE(player);
    ASSERT_TRUE(StartMusicPlayer(*player));
    EXPECT_TRUE(window.WaitForEnds(1, 30000));
    // A lower bound of 88200 bytes: the decoded length is not computed here as it is for the
    // generated tones.
    EXPECT_GE(player->bytesWritten, 22050u * 4);
    FreeMusicPlayer(player);
}

// Refusal is a null return from CreateMusicPlayer, so there is nothing to start, stop or free, and
// no window is needed.
TEST(MusicPlayer, EightBitAndUnknownKindsMakeNoPlayer) {
    testsupport::ScratchFolder folder;
    EXPECT_EQ(CreateMusicPlayer(nullptr, kTrackEnded, ToneWav(folder, L"byte.wav", 0.2, 22050, 1, 8).c_str()), nullptr);
    EXPECT_EQ(CreateMusicPlayer(nullptr, kTrackEnded, (Ansi(folder.Path()) + "\\track.ogg").c_str()), nullptr);
    EXPECT_EQ(CreateMusicPlayer(nullptr, kTrackEnded, ""), nullptr);
}

TEST(MusicPlayer, StopInTheMiddlePostsNothingAndEndsSoon) {
    testsupport::ScratchFolder folder;
    // Twenty seconds outlast the waits below (300 ms, under 2 s for the stop, 500 ms), so the
    // track cannot reach its natural end during the test.
    const std::string path = ToneWav(folder, L"long.wav", 20.0, 22050, 2, 16);
    EndWindow window;
    auto player = CreateMusicPlayer(window.Handle(), kTrackEnded, path.c_str());
    ASSERT_TRUE(player);
    ASSERT_TRUE(StartMusicPlayer(*player));
    // Used as a pause that still pumps; the result does not matter.
    window.WaitForEnds(1, 300);
    const DWORD start = GetTickCount();
    StopMusicPlayer(*player);
    EXPECT_LT(GetTickCount() - start, 2000u);
    // Read while the player still exists, so before FreeMusicPlayer.
    EXPECT_EQ(player->feeder->GetExitCode(), 0);
    // Pumps on after the stop, so that an end message posted by it would be dispatched and counted
    // before the check for 0.
    window.WaitForEnds(1, 500);
    EXPECT_EQ(EndWindow::Ends(), 0);
    FreeMusicPlayer(player);
}

TEST(MusicPlayer, HundredCyclesLeaveNoHandles) {
    testsupport::ScratchFolder folder;
    const std::string path = ToneWav(folder, L"short.wav", 1.0, 22050, 2, 16);
    // ASSERT_TRUE returns from the lambda only, so a failed creation is recorded and the loop goes
    // on.
    auto cycle = [&] {
        auto player = CreateMusicPlayer(nullptr, kTrackEnded, path.c_str());
        ASSERT_TRUE(player);
        StartMusicPlayer(*player);
        StopMusicPlayer(*player);
        FreeMusicPlayer(player);
    };
    for (int i = 0; i < 5; ++i) cycle();  // the first uses of DirectSound
    DWORD before = 0, after = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    for (int i = 0; i < 100; ++i) cycle();
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
    // One handle left behind per cycle would add 100; the slack of 4 allows for handles opened
    // elsewhere in the process.
    EXPECT_LE(after, before + 4);
}

}  // namespace
