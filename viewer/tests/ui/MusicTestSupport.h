/*
 * Supplies both ends of a playback test: a PCM tone file for the player to read, and a hidden
 * window to which it posts the end of the track. ToneWav builds the bytes, writes them to a
 * scratch folder and returns a narrow path. EndWindow counts end messages in one static counter
 * that its constructor resets, so only one should be in use at a time. Messages reach the counter
 * only while the window's thread pumps in WaitForEnds.
 */
#pragma once
// What the music tests share: a window that counts the end-of-track messages
// it receives, and WAV files of a tone written by the test itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "testsupport/TestFiles.h"

namespace musictest {

// Lies in the range from WM_APP (0x8000) up, which the system leaves to applications, so no system
// message is counted by mistake.
constexpr UINT kTrackEnded = 0x8001;

class EndWindow {
public:
    // Registering the class again in a later test fails, which does no harm: the class from the
    // first time is still there for CreateWindowA.
    EndWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "FolivueMusicTestWindow";
        ::RegisterClassA(&wc);
        m_window =
            ::CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        Ends() = 0;
    }
    ~EndWindow() { ::DestroyWindow(m_window); }
    // A copy would destroy the same window a second time.
    EndWindow(const EndWindow&) = delete;
    EndWindow& operator=(const EndWindow&) = delete;
    HWND Handle() const { return m_window; }
    // Pumps messages until the count reaches n or the time is up.
    bool WaitForEnds(int n, DWORD milliseconds) {
        // The unsigned difference stays right when the tick count wraps. Each wait below lasts at
        // most 20 ms, so the time limit is checked even when no message comes.
        const DWORD start = ::GetTickCount();
        while (Ends() < n && ::GetTickCount() - start < milliseconds) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return Ends() >= n;
    }
    static int& Ends() {
        static int ends = 0;
        return ends;
    }

private:
    // A window procedure has no this pointer, hence the static counter.
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == kTrackEnded) ++Ends();
        return ::DefWindowProcA(w, m, wp, lp);
    }
    HWND m_window;
};

inline std::string Ansi(const std::wstring& path) {
    const int n = ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, nullptr, nullptr);
    // With -1 as the length, n includes the terminating zero, which is dropped here.
    out.resize(size_t(n - 1));
    return out;
}

// The bytes of a WAV file of a 440 Hz tone.
inline std::string ToneWavBytes(double seconds, int rate, int channels, int bits) {
    // A fraction of a frame is cut off: 0.5 s at 48000 gives 24000 frames.
    const int frames = int(seconds * rate), bytesPerSample = bits / 8;
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double v = 0.4 * std::sin(2 * 3.14159265358979 * 440 * i / rate);
            // For 16 bits the scale is 32767, so the peak is about 13106, well below clipping.
            const std::int32_t sample = std::int32_t(v * ((1u << (bits - 1)) - 1));
            // Low byte first, as WAV needs: -2 in 16 bits becomes FE FF.
            for (int b = 0; b < bytesPerSample; ++b) data.push_back(char((sample >> (8 * b)) & 0xFF));
        }
    // These copy the value's memory as it lies, which is little-endian on Windows.
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const std::uint16_t align = std::uint16_t(channels * bytesPerSample);
    const std::string fmt = u16(1) + u16(std::uint16_t(channels)) + u32(std::uint32_t(rate)) +
                            u32(std::uint32_t(rate) * align) + u16(align) + u16(std::uint16_t(bits));
    // The 16 is the length of fmt: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    const std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(std::uint32_t(data.size())) + data;
    // The RIFF size leaves out its own 8 bytes: 352800 data bytes give 352836.
    return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

// The tone written into the folder; its ANSI path.
inline std::string ToneWav(const testsupport::ScratchFolder& folder, const wchar_t* name, double seconds, int rate,
                           int channels, int bits) {
    const std::wstring path = folder.Path() + L"\\" + name;
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(testsupport::WriteFileBytes(path, ToneWavBytes(seconds, rate, channels, bits)));
    return Ansi(path);
}

}  // namespace musictest
