// The music player for real, through DirectSound on the test run's ALSA null
// device: tracks play to their end and post it once to a window.
#include "viewer/MusicPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "testsupport/TestFiles.h"
#include "viewer/AudioDecoder.h"
#include "viewer/SoundOutput.h"

namespace {

// The music player for real.

constexpr UINT kTrackEnded = 0x8001;

// A window that counts the end messages it receives.
class EndWindow {
public:
    EndWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "FolivueMusicTestWindow";
        ::RegisterClassA(&wc);
        m_window =
            ::CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        s_ends = 0;
    }
    ~EndWindow() { ::DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }
    // Pumps messages until the count reaches n or the time is up.
    bool WaitForEnds(int n, DWORD milliseconds) {
        const DWORD start = ::GetTickCount();
        while (s_ends < n && ::GetTickCount() - start < milliseconds) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return s_ends >= n;
    }
    static int Ends() { return s_ends; }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == kTrackEnded) ++s_ends;
        return ::DefWindowProcA(w, m, wp, lp);
    }
    HWND m_window;
    static int s_ends;
};
int EndWindow::s_ends = 0;

std::string Ansi(const std::wstring& path) {
    const int n = ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

// A WAV of a tone written by the test.
std::string ToneWav(const testsupport::ScratchFolder& folder, const wchar_t* name, double seconds, int rate,
                    int channels, int bits) {
    const int frames = int(seconds * rate), bytesPerSample = bits / 8;
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double v = 0.4 * std::sin(2 * 3.14159265358979 * 440 * i / rate);
            const std::int32_t sample = std::int32_t(v * ((1u << (bits - 1)) - 1));
            for (int b = 0; b < bytesPerSample; ++b) data.push_back(char((sample >> (8 * b)) & 0xFF));
        }
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const std::uint16_t align = std::uint16_t(channels * bytesPerSample);
    const std::string fmt = u16(1) + u16(std::uint16_t(channels)) + u32(std::uint32_t(rate)) +
                            u32(std::uint32_t(rate) * align) + u16(align) + u16(std::uint16_t(bits));
    const std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(std::uint32_t(data.size())) + data;
    const std::wstring path = folder.Path() + L"\\" + name;
    EXPECT_TRUE(testsupport::WriteFileBytes(path, "RIFF" + u32(std::uint32_t(body.size())) + body));
    return Ansi(path);
}

struct TrackCase {
    const char* name;
    double seconds;
    int rate, channels, bits;
};
class PlayedTracks : public ::testing::TestWithParam<TrackCase> {};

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
    EXPECT_GE(player->bytesWritten, 22050u * 4);
    FreeMusicPlayer(player);
}

TEST(MusicPlayer, EightBitAndUnknownKindsMakeNoPlayer) {
    testsupport::ScratchFolder folder;
    EXPECT_EQ(CreateMusicPlayer(nullptr, kTrackEnded, ToneWav(folder, L"byte.wav", 0.2, 22050, 1, 8).c_str()), nullptr);
    EXPECT_EQ(CreateMusicPlayer(nullptr, kTrackEnded, (Ansi(folder.Path()) + "\\track.ogg").c_str()), nullptr);
    EXPECT_EQ(CreateMusicPlayer(nullptr, kTrackEnded, ""), nullptr);
}

TEST(MusicPlayer, StopInTheMiddlePostsNothingAndEndsSoon) {
    testsupport::ScratchFolder folder;
    const std::string path = ToneWav(folder, L"long.wav", 20.0, 22050, 2, 16);
    EndWindow window;
    auto player = CreateMusicPlayer(window.Handle(), kTrackEnded, path.c_str());
    ASSERT_TRUE(player);
    ASSERT_TRUE(StartMusicPlayer(*player));
    window.WaitForEnds(1, 300);
    const DWORD start = GetTickCount();
    StopMusicPlayer(*player);
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(player->feeder->GetExitCode(), 0);
    window.WaitForEnds(1, 500);
    EXPECT_EQ(EndWindow::Ends(), 0);
    FreeMusicPlayer(player);
}

TEST(MusicPlayer, HundredCyclesLeaveNoHandles) {
    testsupport::ScratchFolder folder;
    const std::string path = ToneWav(folder, L"short.wav", 1.0, 22050, 2, 16);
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
    EXPECT_LE(after, before + 4);
}

}  // namespace
