// The Windows Media decoder over a fake synchronous reader (the choice of the
// output format, the retry from byte 30, protected files, the length from the
// duration, the samples handed out), then once over the system's own reader.
#include "viewer/WmaDecoder.h"

#include <nserror.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/TestFiles.h"
#include "viewer/ByteStreams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a PCM description whose derived fields agree with each other. Stereo at 16 bits gives a
// block of 2 * 16 / 8 = 4 bytes, and at 44,100 Hz an average of 176,400 bytes a second, the figure
// the length tests below count with. Fields not named here stay zero.
WAVEFORMATEX Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = std::uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// One output as the fake presents it. The place of a format in the offered list is its index, and
// that index comes back through UseFormat.
struct FakeOutput {
    bool audio = true;
    // The format the output reports before a choice is made. The tests set it to the file's own
    // format, against which the offers are compared.
    WAVEFORMATEX current = {};
    std::vector<WAVEFORMATEX> offered;
};

// What the fake was asked, kept by the test after the decoder took the fake.
struct FakeLog {
    std::vector<ULONGLONG> openPositions;  // the stream's position at each open
    // Output indices in the order of the calls, so a call on the wrong output shows, and so does a
    // repeated one.
    std::vector<DWORD> discrete, speakerOutputs;
    // Stays 0 when no speaker configuration is set, which is what the choice table expects for
    // mono and for the file's own channels.
    DWORD speakers = 0;
    // Both keep -1 until UseFormat is called, so a test can tell "no format chosen" from a choice
    // of index 0.
    int usedOutput = -1, usedFormat = -1;
    int restarts = 0, closes = 0;
};

// Answers the decoder from plain lists and writes what it was asked into a log it does not own.
// The decoder takes the fake over, so the log is how a test sees the calls afterwards; it has to
// outlive the fake, which keeps a reference to it.
class FakeSource : public WmaSource {
public:
    FakeSource(FakeLog& log) : m_log(log) {}
    std::vector<FakeOutput> outputs;
    // The first flag fails one open and lets the next succeed; the second fails both the first try
    // and the retry.
    bool failFirstOpen = false, failEveryOpen = false;
    // Returned when the decoder asks for compressed samples. The protected-content test puts its
    // error code here, so the open succeeds and the refusal comes at this later step.
    HRESULT readSamples = S_OK;
    std::uint64_t duration = 0;
    bool hasDuration = true;
    std::vector<Bytes> samples;

    // A seek by zero from the current position moves nothing and reports where the decoder left
    // the stream.
    HRESULT Open(IStream* stream) override {
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER at = {};
        stream->Seek(zero, STREAM_SEEK_CUR, &at);
        m_log.openPositions.push_back(at.QuadPart);
        // The position was recorded just above, so a list of one entry means this is the first
        // attempt.
        if (failEveryOpen || (failFirstOpen && m_log.openPositions.size() == 1)) return E_FAIL;
        return S_OK;
    }
    DWORD OutputCount() override { return DWORD(outputs.size()); }
    bool IsAudioOutput(DWORD o) override { return outputs[o].audio; }
    bool CurrentFormat(DWORD o, WAVEFORMATEX& f) override {
        f = outputs[o].current;
        return true;
    }
    void DisableDiscreteOutput(DWORD o) override { m_log.discrete.push_back(o); }
    void SetSpeakerConfig(DWORD o, DWORD speakers) override {
        m_log.speakerOutputs.push_back(o);
        m_log.speakers = speakers;
    }
    // Pairs each format with its index, so the decoder can filter or sort the offers and still
    // name the right one to UseFormat.
    std::vector<Offered> WaveFormats(DWORD o) override {
        std::vector<Offered> v;
        for (DWORD i = 0; i < outputs[o].offered.size(); ++i) v.push_back({i, outputs[o].offered[i]});
        return v;
    }
    bool UseFormat(DWORD o, DWORD index) override {
        m_log.usedOutput = int(o), m_log.usedFormat = int(index);
        return true;
    }
    // Numbers run one above the output index: output 0 answers stream 1. The fake serves one list
    // of samples, so the calls that take a stream number ignore it.
    bool StreamNumber(DWORD o, WORD& stream) override {
        stream = WORD(o + 1);
        return true;
    }
    HRESULT SetReadStreamSamples(WORD, bool) override { return readSamples; }
    bool Duration(std::uint64_t& value) override {
        value = duration;
        return hasDuration;
    }
    // Hands out a pointer into the fake's own list without copying, valid as long as that list is
    // left alone. An empty entry is a success with length 0, not the end; the end has its own
    // code, returned again on further calls until Restart.
    HRESULT NextSample(WORD, const std::uint8_t*& data, DWORD& length) override {
        if (m_next >= samples.size()) return NS_E_NO_MORE_SAMPLES;
        data = samples[m_next].data();
        length = DWORD(samples[m_next].size());
        ++m_next;
        return S_OK;
    }
    // Goes back to the first sample, so a second playing yields the same bytes as the first.
    bool Restart() override {
        ++m_log.restarts;
        m_next = 0;
        return true;
    }
    void Close() override { ++m_log.closes; }

private:
    FakeLog& m_log;
    size_t m_next = 0;
};

// A decoder over 64 bytes of "file" and the fake the set-up function fills.
struct Rig {
    // Has to stand before the stream, whose initializer takes the address and size of these bytes;
    // members are initialized in the order they are declared.
    Bytes file = Bytes(64, 0x30);
    MemoryByteStream stream{file.data(), std::uint32_t(file.size())};
    // Declared before the decoder and therefore destroyed after it: a fake that the decoder still
    // holds at the end can write its last entries here.
    FakeLog log;
    WmaDecoder decoder;
    // The set-up function is copied into the factory, so it may run long after the constructor's
    // argument is gone. The factory also keeps this object's address, so a rig must stay where it
    // was built. Speaker count and factory are given before the stream, and are thus in place
    // whenever the decoder opens it.
    explicit Rig(const std::function<void(FakeSource&)>& setUp, int speakers = 0) {
        decoder.SetSpeakers(speakers);
        decoder.SetSourceFactory([this, setUp] {
            auto fake = std::make_unique<FakeSource>(log);
            setUp(*fake);
            return fake;
        });
        decoder.SetStream(&stream);
    }
    // Gathers the blocks until the decoder reports the end, keeping the bytes that come with the
    // last block too.
    Bytes ReadAll() {
        Bytes out;
        std::uint8_t buffer[1000];
        bool end = false;
        while (!end) {
            const std::uint32_t n = decoder.ReadBlock(buffer, sizeof buffer, &end);
            out.insert(out.end(), buffer, buffer + n);
            // A decoder that never reports the end then fails the test by its size instead of
            // hanging it.
            if (out.size() > 10'000'000) break;
        }
        return out;
    }
};

struct ChoiceCase {
    const char* name;
    int speakers;
    int chosen;           // index of the offered format, -1: none
    DWORD speakerConfig;  // 0: none set
};

class FormatChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Runs the same seven offers against different speaker counts and compares the index that reached
// the reader.
TEST_P(FormatChoice, FollowsTheSpeakerCount) {
    // The file is 44.1 kHz stereo.
    const std::vector<WAVEFORMATEX> offered = {Pcm(2, 44100, 8),  Pcm(2, 44100, 16), Pcm(2, 22050, 24),
                                               Pcm(1, 44100, 24), Pcm(6, 48000, 16), Pcm(6, 44100, 16),
                                               Pcm(2, 48000, 24)};
    // The offers are captured by reference; they are declared before the rig and so outlive it and
    // the copy of this function it keeps.
    Rig rig(
        [&](FakeSource& s) {
            s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), offered}};
            s.duration = 10'000'000;
        },
        GetParam().speakers);
    const bool readable = rig.decoder.Readable();
    EXPECT_EQ(readable, GetParam().chosen >= 0);
    // For a refused count both sides are -1: the decoder must not pick a format and then call the
    // file unreadable.
    EXPECT_EQ(rig.log.usedFormat, GetParam().chosen);
    EXPECT_EQ(rig.log.speakers, GetParam().speakerConfig);
    // Holds in each row of the table, the refused one too: output 0, once.
    EXPECT_EQ(rig.log.discrete, std::vector<DWORD>{0});
    if (readable) {
        const WAVEFORMATEX& f = offered[size_t(GetParam().chosen)];
        EXPECT_EQ(rig.decoder.Channels(), f.nChannels);
        EXPECT_EQ(rig.decoder.SampleRate(), int(f.nSamplesPerSec));
        EXPECT_EQ(rig.decoder.Bits(), f.wBitsPerSample);
    }
}

// By index: 0 and 1 have the file's 44.1 kHz stereo, and 1 wins with 16 bits over 8, while the
// 24-bit stereo offers 2 and 6 lose for their rates. Six channels fit 4 and 5, equal in bits, so
// 48 kHz decides for 4. With no limit the 24-bit offers are 2, 3 and 6, and 6 has the highest
// rate.
INSTANTIATE_TEST_SUITE_P(Table, FormatChoice,
                         ::testing::Values(
                             // The file's own rate and channels, the most bits among them.
                             ChoiceCase{"keepsTheFilesChannels", 0, 1, 0},
                             // Mono asked: the one mono format.
                             ChoiceCase{"oneSpeaker", 1, 3, 0},
                             // Six speakers: those of six channels, the richer one, and the
                             // speaker configuration set for them.
                             ChoiceCase{"sixSpeakers", 6, 4, 6},
                             // Four speakers: nothing offers four channels.
                             ChoiceCase{"fourSpeakersNotOffered", 4, -1, 4},
                             // A negative count: the most bits, then the highest rate.
                             ChoiceCase{"richest", -1, 6, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Output 0 is not audio and output 2 is richer than output 1, so both taking the first output and
// taking the best one would fail here.
TEST(WmaReader, AudioIsTakenFromTheFirstAudioOutputOnly) {
    Rig rig([](FakeSource& s) {
        s.outputs = {FakeOutput{false, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}},
                     FakeOutput{true, Pcm(1, 22050, 16), {Pcm(1, 22050, 16)}},
                     FakeOutput{true, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}}};
    });
    ASSERT_TRUE(rig.decoder.Readable());
    EXPECT_EQ(rig.log.usedOutput, 1);
    EXPECT_EQ(rig.log.discrete, std::vector<DWORD>{1});
    EXPECT_EQ(rig.decoder.Channels(), 1);
}

TEST(WmaReader, OffersThatAreNoPcmAreNotChosen) {
    WAVEFORMATEX compressed = Pcm(2, 44100, 16);
    // The tag is the one difference from the file's own format, so it alone has to rule the offer
    // out.
    compressed.wFormatTag = 0x161;
    Rig rig([&](FakeSource& s) { s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), {compressed}}}; });
    EXPECT_FALSE(rig.decoder.Readable());
}

// The fake reads nothing from the stream in Open, so the 30 seen at the second attempt comes from
// the decoder's own seek.
TEST(WmaReader, AFailedOpenIsTriedOnceMoreFromByte30) {
    Rig retried([](FakeSource& s) {
        s.failFirstOpen = true;
        s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}}};
    });
    EXPECT_TRUE(retried.decoder.Readable());
    EXPECT_EQ(retried.log.openPositions, (std::vector<ULONGLONG>{0, 30}));

    Rig refused([](FakeSource& s) {
        s.failEveryOpen = true;
        s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}}};
    });
    EXPECT_FALSE(refused.decoder.Readable());
    EXPECT_EQ(refused.log.openPositions.size(), 2u) << "only one retry";
}

TEST(WmaReader, ProtectedContentOpensButIsNotPlayable) {
    Rig rig([](FakeSource& s) {
        s.readSamples = NS_E_PROTECTED_CONTENT;
        s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}}};
        // Data is ready in the fake, yet none of it may reach the caller.
        s.samples = {Bytes(4000, 1)};
    });
    EXPECT_FALSE(rig.decoder.Start());
    EXPECT_TRUE(rig.decoder.Protected());
    // Readable is false as well, although opening the file and choosing its output succeeded;
    // Protected is what tells this case from a broken file.
    EXPECT_FALSE(rig.decoder.Readable());
    EXPECT_TRUE(rig.ReadAll().empty());
    EXPECT_EQ(rig.log.usedOutput, 0) << "it was opened and its output chosen";
}

struct LengthCase {
    const char* name;
    std::uint64_t duration;  // 100 ns
    std::uint64_t length;    // bytes at 44.1 kHz, stereo, 16 bits
    int seconds;
};

class DurationLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DurationLength, IsWholeSecondsOfFrames) {
    Rig rig([](FakeSource& s) {
        s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}}};
        s.duration = GetParam().duration;
    });
    EXPECT_EQ(rig.decoder.LengthBytes(), GetParam().length);
    EXPECT_EQ(rig.decoder.Duration(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, DurationLength,
                         ::testing::Values(LengthCase{"twoAndAHalfSeconds", 25'000'000, 2ull * 44100 * 4, 2},
                                           LengthCase{"underASecond", 9'999'999, 0, 0},
                                           LengthCase{"anHour", 36'000'000'000ull, 3600ull * 44100 * 4, 3600},
                                           // 2^40 seconds of sound: computed in 64 bits.
                                           LengthCase{"huge", 10'000'000ull << 32, (1ull << 32) * 44100 * 4,
                                                      int((1ull << 32) * 44100 * 4 / (44100 * 4))}),
                         [](const auto& info) { return std::string(info.param.name); });

// 1.5 seconds count as one. The first sample fills 100,000 of the 176,400 bytes, the second gives
// 76,400 of its own, and the nines of the last are never reached.
TEST(WmaDecoder, HandsOutTheSamplesUpToTheLengthAndRestartsOnStart) {
    // One second by the duration (176,400 bytes); samples of 100,000 bytes.
    Bytes first(100000), second(100000, 7);
    // A changing pattern, so bytes lost or shifted within the sample show in the comparison, as
    // they would not with a constant fill.
    for (size_t i = 0; i < first.size(); ++i) first[i] = std::uint8_t(i * 31);
    Rig rig([&](FakeSource& s) {
        s.outputs = {FakeOutput{true, Pcm(2, 44100, 16), {Pcm(2, 44100, 16)}}};
        s.duration = 15'000'000;
        s.samples = {first, Bytes(), second, Bytes(50000, 9)};
    });
    ASSERT_TRUE(rig.decoder.Start());
    const Bytes played = rig.ReadAll();
    ASSERT_EQ(played.size(), 176400u) << "never beyond the length";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), played.begin()));
    // The first byte after the first sample. It has to come from the third entry, as the second
    // holds nothing.
    EXPECT_EQ(played[100000], 7) << "an empty sample is passed over";
    EXPECT_EQ(rig.log.restarts, 0) << "the first start reads from where the reader opened";
    ASSERT_TRUE(rig.decoder.Start());
    EXPECT_EQ(rig.log.restarts, 1);
    // The restart must also reset the decoder's count towards the length, or the second playing
    // would come out shorter.
    EXPECT_EQ(rig.ReadAll(), played);
}

// With no duration there is no length to stop at, so the reader's end code ends the sound after
// 3000 + 5000 bytes.
TEST(WmaDecoder, WithoutADurationPlaysUntilTheSamplesEnd) {
    Rig rig([](FakeSource& s) {
        s.outputs = {FakeOutput{true, Pcm(1, 22050, 16), {Pcm(1, 22050, 16)}}};
        s.hasDuration = false;
        s.samples = {Bytes(3000, 1), Bytes(5000, 2)};
    });
    ASSERT_TRUE(rig.decoder.Start());
    EXPECT_EQ(rig.ReadAll().size(), 8000u);
}

TEST(WmaDecoder, NoReaderOnTheSystemMeansUnreadable) {
    Bytes file(64);
    MemoryByteStream stream(file.data(), 64);
    WmaDecoder decoder;
    // A null source is how the factory says that no reader could be made; the decoder has to
    // answer false and not call through it.
    decoder.SetSourceFactory([] { return std::unique_ptr<WmaSource>(); });
    decoder.SetStream(&stream);
    EXPECT_FALSE(decoder.Readable());
    EXPECT_FALSE(decoder.Start());
}

// The system's reader over a file ffmpeg encoded (tests/data/make-audio.sh):
// under Wine it is wmvcore over GStreamer, which reads the file with the ASF
// demuxer (plug-ins "ugly") and decodes it with libav's decoder, both among
// the set-up's packages.
TEST(WmaDecoder, TheSystemsReaderDecodesATone) {
    const std::wstring path = testsupport::TestDataFile(L"tone.wma");
    // The decoder takes a narrow path, and in a double-byte code page a character may need two
    // bytes.
    char ansi[MAX_PATH * 2] = {};
    // With -1 as the length the terminating zero is converted too; 0 is returned on failure, for
    // instance when the buffer is too small.
    ASSERT_GT(::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr), 0);
    // Asked before decoding, so a missing reader is reported apart from a missing codec.
    ASSERT_TRUE(MakeSystemWmaSource()) << "this system has no Windows Media reader (wmvcore.dll)";
    WmaDecoder decoder;
    decoder.SetFile(ansi);
    ASSERT_TRUE(decoder.Readable()) << "the reader decodes no Windows Media Audio 2: are GStreamer's ASF demuxer "
                                       "(gstreamer1.0-plugins-ugly) and gstreamer1.0-libav installed?";
    ASSERT_TRUE(decoder.Start());
    EXPECT_EQ(decoder.SampleRate(), 44100);
    EXPECT_EQ(decoder.Channels(), 2);
    EXPECT_EQ(decoder.Bits(), 16);
    Bytes pcm;
    std::uint8_t buffer[4096];
    bool end = false;
    // The cap is about 5.7 seconds of sound and ends the loop should the end never be reported.
    while (!end && pcm.size() < 1'000'000) {
        const std::uint32_t n = decoder.ReadBlock(buffer, sizeof buffer, &end);
        pcm.insert(pcm.end(), buffer, buffer + n);
    }
    EXPECT_GT(pcm.size(), 44100u * 4 / 4) << "at least a quarter second";
    int peak = 0;
    // Goes through both channels alike; the test on i + 1 leaves out a last odd byte.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        std::int16_t s;
        std::memcpy(&s, pcm.data() + i, 2);
        // Widened to int first, because the magnitude of -32768 does not fit 16 bits.
        peak = std::max(peak, std::abs(int(s)));
    }
    // Accepts peaks from 12,383 to 20,383, as a lossy codec does not return the exact amplitude;
    // silence and full-scale noise both fall outside.
    EXPECT_NEAR(peak, 16383, 4000) << "the tone at half the full scale";
}

}  // namespace
