// The MP3 decoder over files made by lame (tests/data/make-audio.sh): tags,
// the Xing header, the tone's frequency and level, and the dither worked out
// again here from libmad's fixed-point output.
#include "viewer/Mp3Decoder.h"

#include <mad.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/TestFiles.h"
#include "viewer/ByteStreams.h"
#include "viewer/tests/ToneMeasure.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture(const wchar_t* name) {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFileBytes(testsupport::TestDataFile(name), bytes)) << "missing fixture";
    return Bytes(bytes.begin(), bytes.end());
}

struct Decoded {
    bool readable = false;
    int channels = 0, rate = 0;
    std::uint64_t audioStart = 0, length = 0, durationMs = 0;
    std::uint32_t xingFrames = 0;
    std::vector<std::int16_t> samples;
};

// Header values are read before Start, then blocks until the end flag. An unreadable file returns
// early, so the other fields of its result stay zero.
Decoded Decode(const Bytes& file) {
    MemoryByteStream stream(file.data(), std::uint32_t(file.size()));
    Mp3Decoder decoder;
    decoder.SetStream(&stream);
    Decoded d;
    d.readable = decoder.Readable();
    if (!d.readable) return d;
    d.channels = decoder.Channels(), d.rate = decoder.SampleRate(), d.length = decoder.LengthBytes();
    d.audioStart = decoder.AudioStart(), d.xingFrames = decoder.XingFrames();
    d.durationMs = decoder.DurationMilliseconds();
    EXPECT_TRUE(decoder.Start());
    // 5,000 bytes are 1,250 stereo pairs of 16 bits, while an MPEG-1 Layer III frame gives 1,152.
    // Blocks and frames do not line up, so the decoder has to carry a remainder between calls.
    std::vector<std::uint8_t> block(5000);
    // The bound stops a decoder that reports no end from hanging the tests.
    for (int i = 0; i < 100000; ++i) {
        bool end = false;
        const std::uint32_t n = decoder.ReadBlock(block.data(), std::uint32_t(block.size()), &end);
        for (std::uint32_t k = 0; k + 1 < n; k += 2) {
            std::int16_t s;
            std::memcpy(&s, block.data() + k, 2);
            d.samples.push_back(s);
        }
        if (end) break;
    }
    return d;
}

using tonetest::Measure;

TEST(Mp3Decoder, StereoToneHasItsFrequenciesAndLevel) {
    const Decoded d = Decode(Fixture(L"plain.mp3"));
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.rate, 44100);
    // Half a second, with the encoder's delay and padding of under three frames.
    const size_t frames = d.samples.size() / 2;
    EXPECT_GE(frames, 22050u);
    EXPECT_LE(frames, 22050u + 3 * 1152);
    int crossings, peak;
    Measure(d.samples, 2, 0, crossings, peak);
    EXPECT_NEAR(crossings, 440, 8);  // 440 Hz: 2 x 440 x 0.5 s
    EXPECT_NEAR(peak, 16383, 1600);
    Measure(d.samples, 2, 1, crossings, peak);
    // 330 Hz on the second channel: 2 x 330 x 0.5 s = 660. The different tones would show swapped
    // or mixed channels.
    EXPECT_NEAR(crossings, 660, 8);
}

TEST(Mp3Decoder, MonoFileGivesOneChannel) {
    const Decoded d = Decode(Fixture(L"mono.mp3"));
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.rate, 22050);
    int crossings, peak;
    Measure(d.samples, 1, 0, crossings, peak);
    EXPECT_NEAR(crossings, 440, 8);
}

TEST(Mp3Decoder, Id3v2TagIsSkippedAndId3v1TakenOffTheLength) {
    const Bytes tagged = Fixture(L"id3v2.mp3");
    ASSERT_EQ(std::memcmp(tagged.data(), "ID3", 3), 0);
    // An ID3v2 size has seven bits in each of four bytes, high byte first, and leaves out the
    // tag's own ten-byte header. Bytes 0, 0, 2, 1 would mean 2 x 128 + 1 = 257, so the audio would
    // start at 267.
    const std::uint64_t tag =
        ((tagged[6] & 0x7F) << 21 | (tagged[7] & 0x7F) << 14 | (tagged[8] & 0x7F) << 7 | (tagged[9] & 0x7F)) + 10;
    const Decoded v2 = Decode(tagged), plain = Decode(Fixture(L"plain.mp3")), v1 = Decode(Fixture(L"id3v1.mp3"));
    ASSERT_TRUE(v2.readable && plain.readable && v1.readable);
    EXPECT_EQ(v2.audioStart, tag);
    EXPECT_EQ(plain.audioStart, 0u);
    // The same audio frames behind the tags: the same length and samples.
    EXPECT_EQ(v2.length, plain.length);
    EXPECT_EQ(v1.length, plain.length);
    // Counts are compared, not values: the dither state runs on from one decode to the next, so
    // the same frames need not give the same samples.
    EXPECT_EQ(v2.samples.size(), plain.samples.size());
    EXPECT_EQ(v1.samples.size(), plain.samples.size());
}

TEST(Mp3Decoder, XingFrameCountGivesTheDuration) {
    const Decoded d = Decode(Fixture(L"xing.mp3"));
    ASSERT_TRUE(d.readable);
    ASSERT_GT(d.xingFrames, 0u);
    // 21 frames, say, would be 21 x 1152 x 1000 / 44100 = 548 ms, the fraction cut. A frame lasts
    // about 26 ms, so the 80 ms allowed below are about three frames.
    EXPECT_EQ(d.durationMs, std::uint64_t(d.xingFrames) * 1152 * 1000 / 44100);
    EXPECT_NEAR(double(d.durationMs), 500.0, 80.0);
}

struct Damaged {
    const char* name;
    std::function<void(Bytes&)> damage;
};
class DamagedMp3 : public ::testing::TestWithParam<Damaged> {};

// A tag size beyond the file and a Xing header shorter than its flags are
// ignored; the file still decodes.
TEST_P(DamagedMp3, StillDecodes) {
    Bytes file = Fixture(L"xing.mp3");
    GetParam().damage(file);
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.readable);
    EXPECT_GT(d.samples.size(), 20000u);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedMp3,
                         ::testing::Values(Damaged{"id3v2SizeBeyondTheFile",
                                                   [](Bytes& f) {
                                                       const std::uint8_t head[10] = {'I', 'D',  '3',  3,    0,
                                                                                      0,   0x7F, 0x7F, 0x7F, 0x7F};
                                                       f.insert(f.begin(), head, head + 10);
                                                   }},
                                           Damaged{"xingFlagsBeyondTheFrame",
                                                   [](Bytes& f) {
                                                       const std::string text(f.begin(), f.end());
                                                       // npos is the largest size_t, so the minimum is
                                                       // whichever mark was found, and npos comes out when
                                                       // both are missing.
                                                       const size_t at = std::min(text.find("Xing"), text.find("Info"));
                                                       ASSERT_NE(at, std::string::npos);
                                                       f[at + 4] =
                                                           0xFF;  // every flag: more fields than one frame holds
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp3Decoder, TextThatIsNoMp3IsUnreadable) {
    Bytes junk(100000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = std::uint8_t((i * 7919) >> 3);
    EXPECT_FALSE(Decode(junk).readable);
    EXPECT_FALSE(Decode(Bytes()).readable);
}

// The Part's dither over libmad's output, written once more here.
struct Reference {
    // On entry e[0] is the error of the last sample, e[1] half the error of the one before and
    // e[2] half the error of the one before that.
    std::int32_t e[3];
    std::uint32_t r;
    // Takes one channel's sample from libmad's 28 fraction bits to 16 bits. Without noise or
    // earlier errors, 5000 + 4096 = 9096 gives 1, which stands for 8192, and leaves e[0] = 5000 -
    // 8192 = -3192 for the next sample to make up.
    std::int16_t Next(std::int32_t sample) {
        sample += e[0] - e[1] + e[2];
        e[2] = e[1];
        e[1] = e[0] / 2;
        // Half of 8192, the step that 13 dropped bits make, so cutting the low bits rounds to the
        // nearest value.
        std::int32_t output = sample + 4096;
        const std::uint32_t fresh = r * 1664525u + 1013904223u;
        // The noise is the new random number's low 13 bits less the old one's, so what is added
        // here is taken off again at the next sample.
        output += std::int32_t(fresh & 0x1FFF) - std::int32_t(r & 0x1FFF);
        r = fresh;
        if (output > 0x0FFFFFFF) {
            output = 0x0FFFFFFF;
            // The sample is clipped as well, or the part above full scale would go into e[0] and
            // distort the samples that follow. 0x0FFFFFFF >> 13 is 32767, the highest 16-bit
            // value.
            if (sample > 0x0FFFFFFF) sample = 0x0FFFFFFF;
        } else if (output < -0x10000000) {
            output = -0x10000000;
            if (sample < -0x10000000) sample = -0x10000000;
        }
        e[0] = sample - (output & ~0x1FFF);
        return std::int16_t((output & ~0x1FFF) >> 13);
    }
};

std::vector<std::int16_t> ReferenceDecode(const Bytes& file, Reference channels[2]) {
    Bytes input(file);
    // libmad reads a little past a frame's end and will not decode the last frame without these
    // bytes behind it.
    input.resize(input.size() + MAD_BUFFER_GUARD, 0);
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    mad_stream_buffer(&stream, input.data(), input.size());
    std::vector<std::int16_t> out;
    for (;;) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // Recoverable errors, such as lost sync, leave the stream ready for another try.
            // Running out of input is not recoverable and ends the loop.
            if (MAD_RECOVERABLE(stream.error)) continue;
            break;
        }
        mad_synth_frame(&synth, &frame);
        for (unsigned i = 0; i < synth.pcm.length; ++i) {
            out.push_back(channels[0].Next(synth.pcm.samples[0][i]));
            out.push_back(channels[1].Next(synth.pcm.samples[synth.pcm.channels == 2 ? 1 : 0][i]));
        }
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return out;
}

TEST(Mp3Decoder, DitherIsThePartsFormulaAndCarriesFromTrackToTrack) {
    const Bytes file = Fixture(L"plain.mp3");
    // The state outlives single decoders and earlier tests may have moved it, so the reference
    // starts from a snapshot and not from zeros.
    const Mp3Dither before = CurrentMp3Dither();
    Reference reference[2];
    for (int c = 0; c < 2; ++c) {
        std::memcpy(reference[c].e, before.channel[c].error, sizeof reference[c].e);
        reference[c].r = before.channel[c].random;
    }
    // The reference is not reset between the rounds, so the second one passes only if a new
    // decoder takes over the state the last one left.
    for (int track = 0; track < 2; ++track) {
        SCOPED_TRACE(track);
        const Decoded d = Decode(file);
        const std::vector<std::int16_t> expected = ReferenceDecode(file, reference);
        ASSERT_EQ(d.samples.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < expected.size(); ++i) differing += d.samples[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }
    const Mp3Dither after = CurrentMp3Dither();
    EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(after.channel[0].random, reference[0].r);
}

}  // namespace

namespace {

TEST(Mp3Mutations, TenThousandDamagedFilesAreDecodedRefusedOrEndedEarly) {
    const Bytes bases[] = {Fixture(L"xing.mp3"), Fixture(L"id3v2.mp3")};
    // A fixed start makes the run repeatable, but the generator runs on through all rounds: to
    // replay one seed, the rounds before it have to run too.
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state >> 33);
    };
    int readable = 0;
    for (int seed = 0; seed < 10000; ++seed) {
        Bytes file = bases[seed % 2];
        const int changes = 1 + int(next() % 6);
        for (int k = 0; k < changes; ++k) {
            const size_t at = next() % 3 == 0 ? next() % 200 : next() % file.size();
            file[at] = std::uint8_t(next());
        }
        if (next() % 8 == 0) file.resize(next() % file.size());
        const Decoded d = Decode(file);
        readable += d.readable;
        // A frame of MPEG-1 Layer III holds at most 1152 stereo samples per 24 bytes.
        EXPECT_LE(d.samples.size(), file.size() / 24 * 2304 + 2304) << "seed " << seed;
    }
    // Guards the test itself: if the damage made nearly all files unreadable, the decoding loop
    // would hardly run.
    EXPECT_GT(readable, 1000);
}

}  // namespace
