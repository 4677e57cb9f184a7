// The WAV decoder over files the tests write and over ADPCM files made by sox
// (tests/data/make-audio.sh), with Wine's own ACM decoders as the reference.
#include "viewer/WavDecoder.h"

#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/TestFiles.h"
#include "viewer/ByteStreams.h"
#include "viewer/tests/ToneMeasure.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& b, const void* p, size_t n) {
    const auto* q = static_cast<const std::uint8_t*>(p);
    b.insert(b.end(), q, q + n);
}
void Append16(Bytes& b, std::uint16_t v) { Append(b, &v, 2); }
void Append32(Bytes& b, std::uint32_t v) { Append(b, &v, 4); }
void AppendChunk(Bytes& b, const char* id, const Bytes& body) {
    Append(b, id, 4);
    Append32(b, std::uint32_t(body.size()));
    Append(b, body.data(), body.size());
    if (body.size() % 2) b.push_back(0);
}

// A "fmt " body: the 16 fixed bytes, then (when given) the extension with its size.
Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::uint16_t blockAlign = 0, const Bytes* extension = nullptr) {
    if (blockAlign == 0) blockAlign = std::uint16_t(channels * bits / 8);
    Bytes f;
    Append16(f, tag);
    Append16(f, channels);
    Append32(f, rate);
    Append32(f, rate * blockAlign);
    Append16(f, blockAlign);
    Append16(f, bits);
    if (extension) {
        Append16(f, std::uint16_t(extension->size()));
        Append(f, extension->data(), extension->size());
    }
    return f;
}

struct WavParts {
    Bytes format;
    Bytes data;
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    const char* fmtId = "fmt ";
    const char* dataId = "data";
    size_t junkBefore = 0;
};

Bytes MakeWav(const WavParts& p) {
    Bytes body;
    Append(body, p.wave, 4);
    AppendChunk(body, "LIST", Bytes(5, 'x'));  // an odd chunk before the format is skipped
    AppendChunk(body, p.fmtId, p.format);
    AppendChunk(body, p.dataId, p.data);
    Bytes file(p.junkBefore, 'j');
    Append(file, p.riff, 4);
    Append32(file, std::uint32_t(body.size()));
    Append(file, body.data(), body.size());
    return file;
}

// All PCM of a decoder over the bytes, or nothing when unreadable.
struct Decoded {
    bool readable = false;
    int bits = 0, channels = 0, rate = 0;
    std::uint64_t length = 0;
    Bytes pcm;
};
Decoded Decode(const Bytes& file) {
    MemoryByteStream stream(file.data(), std::uint32_t(file.size()));
    WavDecoder decoder;
    decoder.SetStream(&stream);
    Decoded d;
    d.readable = decoder.Readable();
    if (!d.readable) return d;
    d.bits = decoder.Bits(), d.channels = decoder.Channels(), d.rate = decoder.SampleRate();
    d.length = decoder.LengthBytes();
    EXPECT_TRUE(decoder.Start());
    std::uint8_t block[7000];
    for (int i = 0; i < 100000; ++i) {
        bool end = false;
        const std::uint32_t n = decoder.ReadBlock(block, sizeof block, &end);
        d.pcm.insert(d.pcm.end(), block, block + n);
        if (end) break;
    }
    decoder.Close();
    return d;
}

Bytes Samples16(std::initializer_list<std::int16_t> v) {
    Bytes b;
    for (std::int16_t s : v) Append16(b, std::uint16_t(s));
    return b;
}

TEST(WavDecoder, PcmReadsBackByteForByte) {
    for (std::uint16_t channels : {1, 2}) {
        Bytes data;
        for (int i = 0; i < 30001; ++i) Append16(data, std::uint16_t(std::int16_t(i * 37)));
        if (channels == 2) data.resize(data.size() / 4 * 4);
        WavParts parts{Format(1, channels, 22050, 16), data};
        const Decoded d = Decode(MakeWav(parts));
        ASSERT_TRUE(d.readable);
        EXPECT_EQ(d.bits, 16);
        EXPECT_EQ(d.channels, channels);
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.length, data.size());
        EXPECT_EQ(d.pcm, data);
    }
}

TEST(WavDecoder, EightAndTwentyFourBitPcmReadAsStored) {
    const Bytes eight = {0x80, 0x90, 0x70, 0xFF};
    Decoded d = Decode(MakeWav({Format(1, 1, 8000, 8), eight}));
    EXPECT_EQ(d.bits, 8);
    EXPECT_EQ(d.pcm, eight);
    const Bytes wide = {1, 2, 3, 4, 5, 6};
    d = Decode(MakeWav({Format(1, 2, 44100, 24), wide}));
    EXPECT_EQ(d.bits, 24);
    EXPECT_EQ(d.pcm, wide);
}

TEST(WavDecoder, FloatBecomes32BitIntegersAndDoublesHalveTheBytes) {
    const float values[] = {1.0f, -1.0f, 0.5f, 0.0f, 1.5f, -0.25f};
    const std::int32_t expected[] = {0x7FFFFFFF, -0x7FFFFFFF, 0x40000000, 0, 0x7FFFFFFF, -0x20000000};
    Bytes floats, doubles, want;
    for (float v : values) {
        Append(floats, &v, 4);
        const double dv = v;
        Append(doubles, &dv, 8);
    }
    for (std::int32_t v : expected) Append(want, &v, 4);
    Decoded d = Decode(MakeWav({Format(3, 2, 44100, 32), floats}));
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.bits, 32);
    EXPECT_EQ(d.pcm, want);
    d = Decode(MakeWav({Format(3, 2, 44100, 64), doubles}));
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.bits, 32);
    EXPECT_EQ(d.length, doubles.size() / 2);
    ASSERT_EQ(d.pcm.size(), want.size());
    for (size_t i = 0; i < want.size(); i += 4) {
        std::int32_t got, w;
        std::memcpy(&got, d.pcm.data() + i, 4);
        std::memcpy(&w, want.data() + i, 4);
        EXPECT_NEAR(double(got), double(w), 1.0) << i / 4;  // the factor is 2^31 - 1 for doubles
    }
}

// The extensible form: valid bits, channel mask, subformat GUID.
Bytes Extensible(std::uint16_t subformat, std::uint16_t bits) {
    Bytes e;
    Append16(e, bits);
    Append32(e, 3);
    Append16(e, subformat);
    const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Append(e, tail, sizeof tail);
    return e;
}

TEST(WavDecoder, ExtensibleReadsPcmAndFloatAndRefusesOtherSubformats) {
    const Bytes pcm = Samples16({1, -1, 300, -300});
    Bytes ext = Extensible(1, 16);
    EXPECT_EQ(Decode(MakeWav({Format(0xFFFE, 2, 48000, 16, 0, &ext), pcm})).pcm, pcm);
    const float f[2] = {0.5f, 0.0f};
    Bytes floats(reinterpret_cast<const std::uint8_t*>(f), reinterpret_cast<const std::uint8_t*>(f) + 8);
    ext = Extensible(3, 32);
    const Decoded d = Decode(MakeWav({Format(0xFFFE, 2, 48000, 32, 0, &ext), floats}));
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.pcm, (Bytes{0, 0, 0, 0x40, 0, 0, 0, 0}));
    ext = Extensible(2, 16);  // Microsoft ADPCM as a subformat
    EXPECT_FALSE(Decode(MakeWav({Format(0xFFFE, 2, 48000, 16, 0, &ext), pcm})).readable);
}

TEST(WavDecoder, LowerCaseIdsAndJunkBeforeTheFileAreAccepted) {
    const Bytes pcm = Samples16({5, 6, 7, 8});
    WavParts parts{Format(1, 1, 11025, 16), pcm, "riff", "wave", "FMT ", "Data", 8000};
    EXPECT_EQ(Decode(MakeWav(parts)).pcm, pcm);
    parts.junkBefore = 8193;  // the search gives up after 8192 bytes
    EXPECT_FALSE(Decode(MakeWav(parts)).readable);
}

struct BadFormat {
    const char* name;
    std::function<Bytes()> file;
};
class UnreadableWav : public ::testing::TestWithParam<BadFormat> {};

TEST_P(UnreadableWav, IsRefused) {
    const Decoded d = Decode(GetParam().file());
    EXPECT_FALSE(d.readable);
    EXPECT_TRUE(d.pcm.empty());
}

Bytes WithTag(std::uint16_t tag) { return MakeWav({Format(tag, 1, 22050, 16), Samples16({1, 2})}); }

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableWav,
    ::testing::Values(BadFormat{"tag0", [] { return WithTag(0); }}, BadFormat{"tag4", [] { return WithTag(4); }},
                      BadFormat{"tag7", [] { return WithTag(7); }}, BadFormat{"tag16", [] { return WithTag(16); }},
                      BadFormat{"tagUnknown", [] { return WithTag(0x161); }},
                      BadFormat{"noChannels",
                                [] {
                                    return MakeWav({Format(1, 0, 22050, 16, 2), Samples16({1})});
                                }},
                      BadFormat{"noRate",
                                [] {
                                    return MakeWav({Format(1, 1, 0, 16), Samples16({1})});
                                }},
                      BadFormat{"noBlockAlign",
                                [] {
                                    Bytes f = Format(1, 1, 22050, 16);
                                    f[12] = f[13] = 0;
                                    return MakeWav({f, Samples16({1})});
                                }},
                      BadFormat{"blockAlignOfAnotherFormat",
                                [] {
                                    return MakeWav({Format(1, 2, 22050, 16, 6), Samples16({1})});
                                }},
                      BadFormat{"oddBits",
                                [] {
                                    return MakeWav({Format(1, 1, 22050, 12, 2), Samples16({1})});
                                }},
                      BadFormat{"manyChannels",
                                [] {
                                    return MakeWav({Format(1, 200, 22050, 16), Samples16({1})});
                                }},
                      BadFormat{"imaOf3Bits",
                                [] {
                                    const Bytes e = {0xF9, 0x01};
                                    return MakeWav({Format(0x11, 1, 22050, 3, 256, &e), Bytes(256, 0)});
                                }},
                      BadFormat{"imaBlockTooSmallForItsSamples",
                                [] {
                                    const Bytes e = {0x00, 0x10};  // 4096 samples in a block of 256 bytes
                                    return MakeWav({Format(0x11, 1, 22050, 4, 256, &e), Bytes(256, 0)});
                                }},
                      BadFormat{"msAdpcmCoefficientsPastTheExtension",
                                [] {
                                    const Bytes e = {0xF4, 0x01, 0x40, 0x00, 0, 1, 0, 0};  // 64 pairs in 8 bytes
                                    return MakeWav({Format(2, 1, 22050, 4, 256, &e), Bytes(256, 0)});
                                }},
                      BadFormat{"chunkPastTheFile",
                                [] {
                                    Bytes f = MakeWav({Format(1, 1, 22050, 16), Samples16({1, 2})});
                                    const std::uint32_t huge = 0x7FFFFFF0;
                                    std::memcpy(f.data() + f.size() - 8, &huge, 4);  // the data chunk's size
                                    return f;
                                }},
                      BadFormat{"noData",
                                [] {
                                    Bytes f = MakeWav({Format(1, 1, 22050, 16), Samples16({1, 2})});
                                    std::memcpy(f.data() + f.size() - 12, "junk", 4);
                                    return f;
                                }},
                      BadFormat{"empty", [] { return Bytes(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes of a fixture of tests/data.
Bytes Fixture(const wchar_t* name) {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFileBytes(testsupport::TestDataFile(name), bytes)) << "missing fixture";
    return Bytes(bytes.begin(), bytes.end());
}

// The samples Wine's ACM decoder gives for the file's "data" chunk.
Bytes AcmDecode(const Bytes& file) {
    // The fixtures made by sox: "fmt " at 12, "fact", then "data".
    size_t at = 12;
    Bytes format;
    Bytes data;
    while (at + 8 <= file.size()) {
        std::uint32_t size;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0)
            format.assign(file.begin() + at + 8, file.begin() + at + 8 + size);
        if (std::memcmp(file.data() + at, "data", 4) == 0)
            data.assign(file.begin() + at + 8, file.begin() + at + 8 + size);
        at += 8 + size + (size & 1);
    }
    if (format.empty() || data.empty()) return {};
    WAVEFORMATEX source;
    std::memcpy(&source, format.data(), sizeof source);
    WAVEFORMATEX target = {WAVE_FORMAT_PCM,
                           source.nChannels,
                           source.nSamplesPerSec,
                           source.nSamplesPerSec * source.nChannels * 2u,
                           WORD(source.nChannels * 2),
                           16,
                           0};
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, reinterpret_cast<WAVEFORMATEX*>(format.data()), &target, nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != 0)
        return {};
    DWORD size = 0;
    acmStreamSize(stream, DWORD(data.size()), &size, ACM_STREAMSIZEF_SOURCE);
    Bytes pcm(size);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = data.data();
    header.cbSrcLength = DWORD(data.size());
    header.pbDst = pcm.data();
    header.cbDstLength = size;
    acmStreamPrepareHeader(stream, &header, 0);
    acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
    acmStreamUnprepareHeader(stream, &header, 0);
    acmStreamClose(stream, 0);
    pcm.resize(header.cbDstLengthUsed);
    return pcm;
}

struct AdpcmCase {
    const char* name;
    const wchar_t* file;
    int channels, rate;
    const wchar_t* soxDecoding;  // sox's decoding of the file, or null
};
class AdpcmFiles : public ::testing::TestWithParam<AdpcmCase> {};

// The first sample at which two decodings differ, or their common length.
size_t FirstDifference(const Bytes& a, const Bytes& b, size_t from, size_t to) {
    for (size_t i = from; i + 1 < to && i + 1 < a.size() && i + 1 < b.size(); i += 2)
        if (std::memcmp(a.data() + i, b.data() + i, 2) != 0) return i / 2;
    return to / 2;
}

// Both ADPCM kinds decode as Wine's own ACM decoders do. Wine's Microsoft
// ADPCM decoder divides the predictor's sum by 256 (toward zero) where the
// published algorithm shifts it (toward minus infinity): the two agree on
// every block whose predictor coefficients make the sum a multiple of 256
// (pairs 0 to 2), and on the others our samples are sox's.
TEST_P(AdpcmFiles, DecodeAsWinesAcmDecoderDoes) {
    const AdpcmCase& c = GetParam();
    const Bytes file = Fixture(c.file);
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.bits, 16);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.rate, c.rate);
    // Half a second of the tone, as the "fact" chunk says.
    EXPECT_EQ(d.length, std::uint64_t(c.rate / 2) * c.channels * 2);
    EXPECT_EQ(d.pcm.size(), d.length);
    const Bytes reference = AcmDecode(file);
    ASSERT_GE(reference.size(), d.pcm.size() / 2) << "Wine's ACM decoder gave too little";
    const size_t n = std::min(reference.size(), d.pcm.size());
    if (!c.soxDecoding) {
        EXPECT_EQ(FirstDifference(d.pcm, reference, 0, n), n / 2) << "of " << n / 2 << " samples";
    } else {
        const Bytes sox = Fixture(c.soxDecoding);
        ASSERT_GE(sox.size(), d.pcm.size());
        EXPECT_EQ(FirstDifference(d.pcm, sox, 0, d.pcm.size()), d.pcm.size() / 2);
        // Block by block against Wine where its rounding cannot differ.
        const std::string text(file.begin(), file.end());
        const size_t data = text.find("data") + 8;
        std::uint16_t blockAlign, samplesPerBlock;
        std::memcpy(&blockAlign, file.data() + 20 + 12, 2);
        std::memcpy(&samplesPerBlock, file.data() + 20 + 18, 2);
        const size_t blockBytes = size_t(samplesPerBlock) * c.channels * 2;
        int compared = 0;
        for (size_t b = 0; (b + 1) * blockBytes <= n; ++b) {
            bool exact = true;
            for (int ch = 0; ch < c.channels; ++ch) exact = exact && file[data + b * blockAlign + ch] <= 2;
            if (!exact) continue;
            ++compared;
            EXPECT_EQ(FirstDifference(d.pcm, reference, b * blockBytes, (b + 1) * blockBytes), (b + 1) * blockBytes / 2)
                << "block " << b;
        }
        EXPECT_GT(compared, 2);
    }
    // The tone is there: the samples swing to about half the full scale.
    int peak = 0;
    for (size_t i = 0; i + 1 < d.pcm.size(); i += 2) {
        std::int16_t s;
        std::memcpy(&s, d.pcm.data() + i, 2);
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_NEAR(peak, 16383, 2500);  // ADPCM overshoots a little
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AdpcmFiles,
                         ::testing::Values(AdpcmCase{"imaMono", L"ima-mono.wav", 1, 22050, nullptr},
                                           AdpcmCase{"imaStereo", L"ima-stereo.wav", 2, 44100, nullptr},
                                           AdpcmCase{"msMono", L"ms-mono.wav", 1, 22050, L"ms-mono.sox.raw"},
                                           AdpcmCase{"msStereo", L"ms-stereo.wav", 2, 44100, L"ms-stereo.sox.raw"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavDecoder, MsAdpcmBlockWithAPredictorBeyondTheCoefficientsEndsTheTrack) {
    Bytes file = Fixture(L"ms-mono.wav");
    // The first block's predictor index (the first byte of "data").
    const std::string text(file.begin(), file.end());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    file[data + 8] = 7;  // seven coefficient pairs: 0 to 6
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.readable);
    EXPECT_TRUE(d.pcm.empty());
}

}  // namespace

namespace {

// Deterministic damage: a few bytes of the file changed, now and then a size
// field set to a value near a limit.
Bytes Mutated(const Bytes& base, std::uint64_t seed) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state >> 33);
    };
    Bytes file = base;
    const int changes = 1 + int(next() % 4);
    for (int k = 0; k < changes; ++k) {
        // Mostly the headers at the front, where the sizes and formats are.
        const size_t at = next() % 2 ? next() % std::min<size_t>(file.size(), 96) : next() % file.size();
        if (next() % 3 == 0 && at + 4 <= file.size()) {
            static const std::uint32_t values[] = {0, 1, 2, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 7, 1000000};
            std::memcpy(file.data() + at, &values[next() % 9], 4);
        } else {
            file[at] = std::uint8_t(next());
        }
    }
    if (next() % 8 == 0) file.resize(next() % file.size());  // cut short
    return file;
}

// MPEG Layer-3 frames (the lame fixture, 44.1 kHz stereo at 128 kbit/s) in
// a WAV file of format tag 0x55, as a recorder writes them.
Bytes MpegInWav(const Bytes& frames) {
    Bytes extension;
    Append16(extension, 1);     // MPEGLAYER3_ID_MPEG
    Append32(extension, 2);     // MPEGLAYER3_FLAG_PADDING_OFF
    Append16(extension, 418);   // block size
    Append16(extension, 1);     // frames a block
    Append16(extension, 1393);  // codec delay
    Bytes format = Format(0x55, 2, 44100, 0, 1, &extension);
    // The average rate of 128 kbit/s in place of what Format worked out.
    const std::uint32_t bytesPerSecond = 16000;
    std::memcpy(format.data() + 8, &bytesPerSecond, 4);
    return MakeWav({format, frames});
}

TEST(WavDecoder, MpegLayer3InsideConvertsThroughTheAcmToPcmOfTheTone) {
    // Wine's l3codeca.acm does the conversion.
    Bytes mp3 = Fixture(L"plain.mp3");
    ASSERT_GT(mp3.size(), 1000u);
    const Decoded d = Decode(MpegInWav(mp3));
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.bits, 16);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.rate, 44100);
    // Half a second of the tone, give or take the encoder's padding.
    EXPECT_NEAR(double(d.pcm.size()), 44100 * 4 / 2, 44100 * 4 / 5);
    EXPECT_EQ(d.length, d.pcm.size());
    // Left 440 Hz, right 660 Hz: 2 x 440 x 0.5 s sign changes, and so on.
    std::vector<std::int16_t> samples(d.pcm.size() / 2);
    std::memcpy(samples.data(), d.pcm.data(), samples.size() * 2);
    int crossings = 0, peak = 0;
    tonetest::Measure(samples, 2, 0, crossings, peak);
    EXPECT_NEAR(crossings, 440, 8);
    EXPECT_NEAR(peak, 16383, 1600);
    tonetest::Measure(samples, 2, 1, crossings, peak);
    EXPECT_NEAR(crossings, 660, 8);
}

TEST(WavDecoder, MpegLayer3DataClaimingMoreThanTheLimitIsRefused) {
    // A data chunk that claims more than the conversion may take in memory,
    // though the file is short: refused before anything is read or allocated.
    Bytes file = MpegInWav(Fixture(L"plain.mp3"));
    const std::string text(file.begin(), file.end());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::uint32_t huge = 0xFFFFFF00u;
    std::memcpy(file.data() + data + 4, &huge, 4);
    EXPECT_FALSE(Decode(file).readable);
}

TEST(WavDecoder, MpegLayer3FormatsTheConverterCannotTakeAreRefused) {
    // The system's converter divides by the rate and the average byte rate as
    // the file gives them (a rate far above the byte rate made it divide by
    // zero): such formats never reach it.
    const Bytes whole = MpegInWav(Fixture(L"plain.mp3"));
    ASSERT_TRUE(Decode(whole).readable);
    const std::string text(whole.begin(), whole.end());
    const size_t fmt = text.find("fmt ") + 8;
    const struct {
        const char* name;
        size_t offset;
        std::uint32_t value;
        int size;
    } cases[] = {{"noByteRate", 8, 0, 4},
                 {"byteRateOfADrip", 8, 10, 4},
                 {"byteRateAboveAnyStream", 8, 100000, 4},
                 {"rateNoStreamHas", 4, 7000, 4},
                 {"rateFarAboveTheBytes", 4, 384000, 4},
                 {"threeChannels", 2, 3, 2},
                 {"extensionCutShort", 16, 2, 2}};
    for (const auto& c : cases) {
        Bytes file = whole;
        std::memcpy(file.data() + fmt + c.offset, &c.value, size_t(c.size));
        EXPECT_FALSE(Decode(file).readable) << c.name;
    }
}

// Ten thousand damaged files of each kind.
struct MutationKind {
    const char* name;
    std::function<Bytes()> base;
};

class WavMutations : public ::testing::TestWithParam<MutationKind> {};

TEST_P(WavMutations, TenThousandDamagedFilesAreDecodedRefusedOrEndedEarly) {
    const Bytes base = GetParam().base();
    ASSERT_TRUE(Decode(base).readable) << "the undamaged file reads";
    int readable = 0, refused = 0;
    const std::uint64_t salt = std::uint64_t(std::hash<std::string>()(GetParam().name));
    for (int seed = 0; seed < 10000; ++seed) {
        const Bytes file = Mutated(base, salt + std::uint64_t(seed));
        const Decoded d = Decode(file);
        (d.readable ? readable : refused)++;
        // Never more PCM than the file could hold decoded (ADPCM: 4 times,
        // MPEG: 12 times at the lowest rate this kind has, float doubles: the same).
        EXPECT_LE(d.pcm.size(), file.size() * 40 + 16) << "seed " << seed;
    }
    EXPECT_GT(readable, 1000);
    EXPECT_GT(refused, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WavMutations,
    ::testing::Values(MutationKind{"ima", [] { return Fixture(L"ima-mono.wav"); }},
                      MutationKind{"msAdpcm", [] { return Fixture(L"ms-stereo.wav"); }},
                      MutationKind{"pcm",
                                   [] {
                                       return MakeWav({Format(1, 2, 22050, 16), Bytes(4000, 3)});
                                   }},
                      MutationKind{"float",
                                   [] {
                                       return MakeWav({Format(3, 1, 22050, 32), Bytes(4000, 0)});
                                   }},
                      MutationKind{"extensible",
                                   [] {
                                       const Bytes ext = Extensible(1, 16);
                                       return MakeWav({Format(0xFFFE, 2, 22050, 16, 0, &ext), Bytes(4000, 5)});
                                   }},
                      MutationKind{"mpegLayer3", [] { return MpegInWav(Fixture(L"plain.mp3")); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
