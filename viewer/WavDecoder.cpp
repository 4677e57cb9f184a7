/*
 * Turns a WAVE stream into integer PCM handed out in pieces. OpenFile walks the chunks, has
 * ReadFormat validate the format and records where the data lies; MPEG data is first converted
 * whole through ACM into an in-memory PCM image, which replaces the stream and is parsed in its
 * turn. Parsing leaves the stream away from the samples, so Rewind must run before the first
 * ReadChunk. ReadChunk then serves slices of m_out, which DecodeNextBlock refills one block at a
 * time, so a slice is valid only until the next block is decoded.
 */
#include "viewer/WavDecoder.h"

#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "viewer/ByteStreams.h"

namespace {

constexpr std::uint16_t kTagPcm = 1, kTagMsAdpcm = 2, kTagFloat = 3, kTagImaAdpcm = 0x11, kTagMpegLayer3 = 0x55;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// Limits applied to every format tag; the ADPCM and MPEG cases narrow the channels further, to 2.
constexpr std::uint16_t kMaxChannels = 8;
constexpr std::uint32_t kMinRate = 1000, kMaxRate = 384000;
// The tail of the GUID of every KSDATAFORMAT_SUBTYPE made from a format tag.
constexpr std::uint8_t kSubtypeTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Chunk ids compare equal when every byte is equal or differs by 32 (letters
// in either case).
bool SameId(const char* a, const char* b) {
    // 'd' (100) and 'D' (68) differ by 32 and match. The test is not confined to letters: a zero
    // byte also matches the space in "fmt ".
    for (int i = 0; i < 4; ++i) {
        const int d = int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]));
        if (d != 0 && d != 32 && d != -32) return false;
    }
    return true;
}

// Assembled byte by byte in little-endian order, so p needs no alignment.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::int16_t S16(const std::uint8_t* p) { return std::int16_t(U16(p)); }
std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(U16(p)) | (std::uint32_t(U16(p + 2)) << 16); }

// Keeps the low 16 bits, which stores negative samples in two's complement: -2 becomes FE FF.
void Put16(std::uint8_t* p, int v) {
    p[0] = std::uint8_t(v & 0xFF);
    p[1] = std::uint8_t((v >> 8) & 0xFF);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, int(v & 0xFFFF));
    Put16(p + 2, int(v >> 16));
}

int Clamp16(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// Step sizes for IMA ADPCM, each roughly a tenth above the one before. Valid indices are 0 to 88.
const int kImaSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                           25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                           88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                           307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                           1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                           3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                           12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Small nibbles (0 to 3) lower the step index by one, large ones (4 to 7) raise it by up to 8. Bit
// 3 is the sign and has no influence, so the second half repeats the first.
const int kImaIndexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Factors in 256ths for the Microsoft delta: 230 shrinks it to about 0.9, 768 triples it. The
// index is the raw nibble, so entry 8 belongs to the signed value -8.
const int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// Running state of one channel. It carries over from nibble to nibble but is reloaded from each
// block's header, so blocks decode independently of each other.
struct ImaChannel {
    int predictor = 0;
    int index = 0;
    // Each shift truncates separately, and a single multiplication would give other samples. From
    // predictor 0 and index 0 (step 7), nibble 7 adds 0 + 1 + 3 + 7 = 11, not 13, and moves the
    // index to 8, where the step is 16. The clamp keeps the index inside the table for the next
    // call.
    int Next(int nibble) {
        const int step = kImaSteps[index];
        int diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = Clamp16(nibble & 8 ? predictor - diff : predictor + diff);
        index = std::clamp(index + kImaIndexSteps[nibble & 15], 0, 88);
        return predictor;
    }
};

// 32-bit float to a 32-bit integer: 1 and above to the largest value, -1 and
// below to its negative, else floor(x * 2^31); a NaN is silence.
std::int32_t FloatToInt32(double x, double scale) {
    // NaN alone is unequal to itself. It would pass both bounds below and reach a conversion with
    // no defined result.
    if (!(x == x)) return 0;
    if (x >= 1.0) return 0x7FFFFFFF;
    if (x <= -1.0) return -0x7FFFFFFF;
    // The bounds above keep the product within 32 bits. Callers choose the scale: 0.5 gives
    // 1073741824 with 2147483648, but 1073741823 with 2147483647.
    return std::int32_t(std::floor(x * scale));
}

// Fills the chunk's bytes; false when the stream ends first.
bool ReadExactly(ByteStream& stream, void* buffer, std::uint32_t count) {
    // A short read counts as failure although its bytes are consumed. A count of 0 succeeds
    // without touching the stream.
    return count == 0 || stream.Read(buffer, count) == count;
}

}  // namespace

WavDecoder::WavDecoder() = default;
WavDecoder::~WavDecoder() { CloseFile(); }

// m_stream must be set beforehand, as ParseChunks dereferences it. It is remembered in m_source
// because a conversion puts the image in its place.
bool WavDecoder::OpenFile() {
    m_converted.reset();
    m_source = m_stream;
    if (!ParseChunks()) return false;
    // Getting past this test means ConvertMpeg succeeded and m_stream is now the image. Refusing a
    // second MPEG result limits the work to one conversion.
    if (!m_mpeg) return true;
    // The converted image is parsed again as PCM.
    return ParseChunks() && !m_mpeg;
}

void WavDecoder::CloseFile() {
    // The converted image goes; the file's own stream (or the one handed in) is
    // the decoder's again.
    if (m_converted && m_stream == m_converted.get()) m_stream = m_streamHandedIn ? m_source : nullptr;
    // Freed after m_stream has been turned away from it; the other order would leave m_stream
    // dangling for a moment.
    m_converted.reset();
    m_raw.clear();
    m_out.clear();
}

bool WavDecoder::ParseChunks() {
    // Cleared on each parse, since ReadFormat only ever sets it. The fact values are reset below
    // for the same reason, so the second parse inherits nothing from the MPEG file.
    m_mpeg = false;
    ByteStream& stream = *m_stream;
    m_fileLength = stream.Length();
    if (stream.Seek(0, ByteStream::kFromStart) != 0) return false;
    m_hasFact = false;
    m_factSamples = 0;
    m_dataSize = 0;
    bool haveFormat = false, haveData = false;
    std::vector<std::uint8_t> format;
    // "RIFF", its size, then "WAVE", each found by sliding a 4-byte window.
    char window[4];
    // One counter serves both searches, so the bytes skipped before "RIFF" and before "WAVE"
    // together may not exceed kSearchLimit.
    std::uint32_t scanned = 0;
    auto find = [&](const char* tag) {
        if (!ReadExactly(stream, window, 4)) return false;
        while (!SameId(window, tag)) {
            if (++scanned > kSearchLimit) return false;
            // Keeps the last three bytes and reads one more, so a tag is found at any offset, not
            // just at multiples of 4.
            std::memmove(window, window + 1, 3);
            if (!ReadExactly(stream, window + 3, 1)) return false;
        }
        return true;
    };
    std::uint8_t riffSize[4];
    // The RIFF size is read to step over it and is not used; chunk bounds are checked against the
    // stream's length instead.
    if (!find("RIFF") || !ReadExactly(stream, riffSize, 4) || !find("WAVE")) return false;
    // Absolute offset of the next chunk header, kept apart from the stream position because the
    // branches below read different amounts of their chunks.
    std::uint64_t at = std::uint64_t(stream.Seek(0, ByteStream::kFromCurrent));
    // Format and data may come in either order. The walk stops once both are known, so a "fact"
    // chunk after them is not seen.
    while (!(haveFormat && haveData)) {
        RiffChunkHeader header;
        if (at + sizeof header > m_fileLength || !ReadExactly(stream, &header, sizeof header)) break;
        at += sizeof header;
        const std::uint64_t size = header.size;
        // The header test above guarantees at <= m_fileLength, so the subtraction cannot wrap,
        // whereas a sum with the size would need its own reasoning.
        if (size > m_fileLength - at) return false;  // a chunk beyond the file
        if (SameId(header.id, "fmt ")) {
            // The lower bound lets ReadFormat copy the fixed fields without a test of its own; the
            // upper one caps the allocation.
            if (size < sizeof(WavFormatFields) || size > 4096) return false;
            format.resize(size_t(size));
            if (!ReadExactly(stream, format.data(), std::uint32_t(size))) return false;
            if (!ReadFormat(format)) return false;
            haveFormat = true;
        } else if (SameId(header.id, "fact") && size >= 4) {
            std::uint8_t samples[4];
            if (!ReadExactly(stream, samples, 4)) return false;
            m_factSamples = U32(samples);
            m_hasFact = true;
        } else if (SameId(header.id, "data")) {
            // Only the place and size are noted. Rewind seeks here later, so samples are not held
            // in memory at this point.
            m_dataStart = at;
            m_dataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even size.
        at += size + (size & 1);
        // A final odd-sized chunk may lack its padding byte: 5 bytes ending exactly at the end of
        // the file would put at one past it.
        if (at > m_fileLength) at = m_fileLength;
        if (stream.Seek(std::int64_t(at), ByteStream::kFromStart) != std::int64_t(at)) break;
    }
    if (!haveFormat || !haveData) return false;
    // Conversion waits until the loop is over because it needs both the format and the data.
    // m_length stays unset here and comes from the second parse.
    if (m_mpeg) return ConvertMpeg(format);
    switch (m_kind) {
    case Kind::Pcm:
    case Kind::Float32:
        // m_length counts decoded bytes. PCM and 32-bit floats keep their size; 64-bit floats
        // become 32-bit integers and halve.
        m_length = m_dataSize;
        break;
    case Kind::Float64:
        m_length = m_dataSize / 2;
        break;
    case Kind::ImaAdpcm:
    case Kind::MsAdpcm: {
        // Whole blocks only: 10 mono blocks of 505 samples give 5050 samples, or 10100 bytes. A
        // "fact" count may exceed this by up to one block, which lets a short last block be
        // played; without "fact" that remainder is left out.
        const std::uint64_t blocks = m_dataSize / m_blockAlign;
        const std::uint64_t most = blocks * m_samplesPerBlock;
        const std::uint64_t samples =
            m_hasFact ? std::min<std::uint64_t>(m_factSamples, most + m_samplesPerBlock) : most;
        m_length = samples * m_channels * 2;
        break;
    }
    }
    // Data that would decode to nothing is refused, while an empty data chunk is accepted as an
    // empty track.
    return m_length > 0 || m_dataSize == 0;
}

bool WavDecoder::ReadFormat(const std::vector<std::uint8_t>& chunk) {
    WavFormatFields f;
    std::memcpy(&f, chunk.data(), sizeof f);
    // A plain 16-byte format has no extension, so extra is 0 and the extension pointer lies past
    // the chunk. Each use of that pointer below must therefore stay behind a test of extra.
    const std::uint16_t extra = chunk.size() >= 18 ? U16(chunk.data() + 16) : 0;
    const std::uint8_t* extension = chunk.data() + 18;
    if (chunk.size() >= 18 && std::uint64_t(18) + extra > chunk.size()) return false;
    // A zero block alignment must be refused here because it later serves as a divisor, in
    // counting blocks and in sizing reads.
    if (f.channels == 0 || f.channels > kMaxChannels || f.samplesPerSecond < kMinRate ||
        f.samplesPerSecond > kMaxRate || f.blockAlign == 0)
        return false;
    std::uint16_t tag = f.formatTag;
    if (tag == kTagExtensible) {
        // valid bits, channel mask, then the subformat GUID.
        if (extra < 22) return false;
        // Two bytes of valid bits and four of channel mask precede the GUID. Its first two bytes
        // carry the tag, the next two must be zero and the remaining twelve must equal the common
        // tail.
        const std::uint8_t* guid = extension + 6;
        if (std::memcmp(guid + 4, kSubtypeTail, sizeof kSubtypeTail) != 0 || U16(guid + 2) != 0) return false;
        tag = U16(guid);
        if (tag != kTagPcm && tag != kTagFloat) return false;
    }
    m_blockAlign = f.blockAlign;
    m_channels = f.channels;
    m_sampleRate = f.samplesPerSecond;
    const std::uint32_t frameBytes = std::uint32_t(f.channels) * f.bitsPerSample / 8;
    switch (tag) {
    case kTagPcm:
        if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
            return false;
        // Rejects padded frames: 24-bit stereo must have frames of 6 bytes, so samples stored in
        // 4-byte containers are refused.
        if (f.blockAlign != frameBytes) return false;
        m_kind = Kind::Pcm;
        m_bits = f.bitsPerSample;
        return true;
    case kTagFloat:
        if ((f.bitsPerSample != 32 && f.bitsPerSample != 64) || f.blockAlign != frameBytes) return false;
        // Both float widths are decoded to 32-bit integers, so m_bits describes the output and not
        // the file.
        m_kind = f.bitsPerSample == 32 ? Kind::Float32 : Kind::Float64;
        m_bits = 32;
        return true;
    case kTagImaAdpcm: {
        if (f.bitsPerSample != 4 || f.channels > 2 || f.blockAlign < 4u * f.channels) return false;
        // Per channel a 4-byte header (its first sample), then groups of 4
        // bytes of 8 samples each.
        const std::uint32_t most = (f.blockAlign - 4u * f.channels) / (4u * f.channels) * 8 + 1;
        const std::uint32_t stated = extra >= 2 ? U16(extension) : 0;
        if (stated > most) return false;
        m_samplesPerBlock = stated ? stated : most;
        m_kind = Kind::ImaAdpcm;
        m_bits = 16;
        return true;
    }
    case kTagMsAdpcm: {
        if (f.bitsPerSample != 4 || f.channels > 2 || f.blockAlign < 7u * f.channels || extra < 4) return false;
        const std::uint32_t stated = U16(extension), count = U16(extension + 2);
        // Seven header bytes per channel hold two samples, and each further byte holds two
        // nibbles: a stereo block of 1024 bytes gives 1010 * 2 / 2 + 2 = 1012.
        const std::uint32_t most = (f.blockAlign - 7u * f.channels) * 2 / f.channels + 2;
        // The last condition keeps the coefficient loop inside the extension: the two counts take
        // 4 bytes and each pair another 4.
        if (stated < 2 || stated > most || count == 0 || 4 + 4ull * count > extra) return false;
        m_coefficients.resize(size_t(count) * 2);
        for (std::uint32_t i = 0; i < count * 2; ++i) m_coefficients[i] = S16(extension + 4 + 2 * i);
        m_samplesPerBlock = stated;
        m_kind = Kind::MsAdpcm;
        m_bits = 16;
        return true;
    }
    case kTagMpegLayer3: {
        // The system's converter divides by these fields as the file gives
        // them: only what an MPEG Layer-3 stream can be goes to it, with the
        // rest of its format (the 12-byte extension) present.
        static const std::uint32_t rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
        const bool knownRate = std::find(std::begin(rates), std::end(rates), f.samplesPerSecond) != std::end(rates);
        if (f.channels > 2 || !knownRate || f.averageBytesPerSecond < 1000 || f.averageBytesPerSecond > 40000 ||
            extra < 12)
            return false;
        // Kind and bits are left alone here; parsing the converted image sets them, and replaces
        // the channels and rate stored above.
        m_mpeg = true;
        return true;
    }
    default:
        return false;  // tags 0 and 4 to 16, and every other kind
    }
}

// The whole "data" chunk converted through ACM into a WAVE image of PCM, which
// becomes the stream; the formats are copied out of the file, never read in
// place.
bool WavDecoder::ConvertMpeg(const std::vector<std::uint8_t>& format) {
    // Checked before the allocation below, because the compressed data is loaded and converted in
    // one piece.
    if (m_dataSize == 0 || m_dataSize > kMaxMpegBytes) return false;
    auto image = std::make_unique<AcmWaveBuffer>();
    if (format.size() > image->FormatSize()) return false;
    std::memcpy(image->SourceFormat(), format.data(), format.size());
    if (format.size() < sizeof(WAVEFORMATEX)) image->SourceFormat()->cbSize = 0;
    std::vector<std::uint8_t> source(static_cast<size_t>(m_dataSize), 0);
    if (m_stream->Seek(std::int64_t(m_dataStart), ByteStream::kFromStart) != std::int64_t(m_dataStart) ||
        !ReadExactly(*m_stream, source.data(), std::uint32_t(source.size())))
        return false;
    WAVEFORMATEX* target = image->TargetFormat();
    // Only the tag is fixed. The converter suggests the rate, channels and bits, which is why the
    // header further down is filled from target.
    target->wFormatTag = WAVE_FORMAT_PCM;
    if (::acmFormatSuggest(nullptr, image->SourceFormat(), target, std::min<DWORD>(128, image->FormatSize()),
                           ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
        return false;
    HACMSTREAM conversion = nullptr;
    if (::acmStreamOpen(&conversion, nullptr, image->SourceFormat(), target, nullptr, 0, 0,
                        ACM_STREAMOPENF_NONREALTIME) != 0)
        return false;
    DWORD targetSize = 0;
    // ACM estimates the room the output needs. The estimate is bounded before it is used as an
    // allocation size.
    bool ok = ::acmStreamSize(conversion, DWORD(source.size()), &targetSize, ACM_STREAMSIZEF_SOURCE) == 0 &&
              targetSize > 0 && targetSize <= kMaxConvertedBytes;
    std::vector<std::uint8_t> pcm;
    ACMSTREAMHEADER header = {};
    if (ok) {
        pcm.resize(targetSize);
        header.cbStruct = sizeof header;
        header.pbSrc = source.data();
        header.cbSrcLength = DWORD(source.size());
        header.pbDst = pcm.data();
        header.cbDstLength = targetSize;
        // From here failures are carried in ok instead of returning, so that a prepared header is
        // unprepared while its buffers still exist and the conversion stream is closed afterwards.
        ok = ::acmStreamPrepareHeader(conversion, &header, 0) == 0;
        if (ok) {
            ok = ::acmStreamConvert(conversion, &header, ACM_STREAMCONVERTF_BLOCKALIGN) == 0 &&
                 header.cbDstLengthUsed > 0 && header.cbDstLengthUsed <= targetSize;
            ::acmStreamUnprepareHeader(conversion, &header, 0);
        }
    }
    ::acmStreamClose(conversion, 0);
    if (!ok) return false;
    // The bytes actually written, which may be fewer than the estimate; the unused tail of pcm
    // must not enter the image.
    const std::uint32_t used = header.cbDstLengthUsed;
    std::uint8_t head[44];
    std::memcpy(head, "RIFF", 4);
    // The RIFF size leaves out its own id and size field, so it is the 44 header bytes less 8,
    // plus the data: 1000 bytes of PCM give 1036.
    Put32(head + 4, 36 + used);
    std::memcpy(head + 8, "WAVEfmt ", 8);
    Put32(head + 16, 16);
    Put16(head + 20, WAVE_FORMAT_PCM);
    Put16(head + 22, target->nChannels);
    Put32(head + 24, target->nSamplesPerSec);
    Put32(head + 28, target->nAvgBytesPerSec);
    Put16(head + 32, target->nBlockAlign);
    Put16(head + 34, target->wBitsPerSample);
    std::memcpy(head + 36, "data", 4);
    Put32(head + 40, used);
    if (image->Write(head, sizeof head) != sizeof head || image->Write(pcm.data(), used) != used) return false;
    // Ownership moves first, then the plain pointer is taken from the owner. m_source still names
    // the file's stream, so CloseFile can go back to it.
    m_converted = std::move(image);
    m_stream = m_converted.get();
    return true;
}

// Call after OpenFile, and again to replay. Setting both cursors equal makes the next ReadChunk
// decode a fresh block.
bool WavDecoder::Rewind() {
    if (!m_stream || m_stream->Seek(std::int64_t(m_dataStart), ByteStream::kFromStart) != std::int64_t(m_dataStart))
        return false;
    m_dataLeft = m_dataSize;
    m_decodedLeft = m_length;
    m_out.clear();
    m_blockCursor = m_blockEnd = nullptr;
    return true;
}

// size is the most the caller wants on entry and the amount given on return: asking for 10000 with
// 4096 left yields 4096. A size of 0 means the end, and data is then left unchanged.
void WavDecoder::ReadChunk(const std::uint8_t*& data, std::uint32_t& size) {
    if (m_blockCursor == m_blockEnd && !DecodeNextBlock()) {
        size = 0;
        return;
    }
    size = std::min<std::uint32_t>(size, std::uint32_t(m_blockEnd - m_blockCursor));
    data = m_blockCursor;
    m_blockCursor += size;
}

bool WavDecoder::DecodeNextBlock() {
    if (m_dataLeft == 0) return false;
    std::uint32_t want = 0;
    switch (m_kind) {
    case Kind::Pcm:
        // Rounded down to whole frames, so that a frame is not split between two blocks.
        want = kBlockBytes - kBlockBytes % m_blockAlign;
        break;
    case Kind::Float32:
    case Kind::Float64:
        // Eight bytes per channel is a multiple of both float sizes, so one formula keeps frames
        // whole for either width.
        want = kBlockBytes - kBlockBytes % (std::uint32_t(m_channels) * 8);
        break;
    case Kind::ImaAdpcm:
    case Kind::MsAdpcm:
        want = m_blockAlign;
        break;
    }
    want = std::uint32_t(std::min<std::uint64_t>(want, m_dataLeft));
    m_raw.resize(want);
    const std::uint32_t got = m_stream->Read(m_raw.data(), want);
    if (got == 0) return false;
    m_dataLeft -= got;
    std::uint32_t produced = 0;
    switch (m_kind) {
    case Kind::Pcm:
        m_out.assign(m_raw.begin(), m_raw.begin() + got);
        produced = got;
        break;
    case Kind::Float32:
        // Bytes beyond the last complete sample are dropped.
        m_out.resize(got / 4 * 4);
        for (std::uint32_t i = 0; i + 4 <= got; i += 4) {
            float x;
            std::memcpy(&x, m_raw.data() + i, 4);
            Put32(m_out.data() + i, std::uint32_t(FloatToInt32(x, 2147483648.0)));
        }
        produced = got / 4 * 4;
        break;
    case Kind::Float64:
        m_out.resize(got / 8 * 4);
        for (std::uint32_t i = 0; i + 8 <= got; i += 8) {
            double x;
            std::memcpy(&x, m_raw.data() + i, 8);
            // Eight bytes in make four out, so the sample read at 16 is written at 8.
            Put32(m_out.data() + i / 2, std::uint32_t(FloatToInt32(x, 2147483647.0)));
        }
        produced = got / 8 * 4;
        break;
    case Kind::ImaAdpcm:
        produced = DecodeImaBlock(m_raw.data(), got);
        break;
    case Kind::MsAdpcm:
        produced = DecodeMsAdpcmBlock(m_raw.data(), got);
        break;
    }
    if (m_kind == Kind::ImaAdpcm || m_kind == Kind::MsAdpcm) {
        // The last block's padding beyond the stated samples is not handed out.
        produced = std::uint32_t(std::min<std::uint64_t>(produced, m_decodedLeft));
        m_decodedLeft -= produced;
    }
    // Clearing m_dataLeft makes the end lasting: a damaged block stops the track, and later calls
    // fail at once until Rewind.
    if (produced == 0) {
        m_dataLeft = 0;
        return false;
    }
    // Taken after the decoding, because resizing m_out may move its storage.
    m_blockCursor = m_out.data();
    m_blockEnd = m_out.data() + produced;
    return true;
}

// One IMA ADPCM block: per channel a header of the first sample and the step
// index, then the nibbles, low first; two channels alternate in groups of 4
// bytes. A short last block decodes the samples it holds.
std::uint32_t WavDecoder::DecodeImaBlock(const std::uint8_t* block, std::uint32_t bytes) {
    const int channels = m_channels;
    // Two states are enough, as ReadFormat refuses ADPCM with more channels. A block too short for
    // its headers yields 0, which ends the track.
    if (bytes < 4u * channels) return 0;
    ImaChannel state[2];
    for (int c = 0; c < channels; ++c) {
        state[c].predictor = S16(block + 4 * c);
        // The index comes straight from the file and is used to look up kImaSteps, so it is
        // clamped before its first use.
        state[c].index = std::clamp(int(block[4 * c + 2]), 0, 88);
    }
    // A short stereo block of 40 bytes holds (40 - 8) / 8 = 4 groups, hence 33 samples with the
    // one from the header.
    const std::uint32_t groups = (bytes - 4u * channels) / (4u * channels);
    const std::uint32_t samples = std::min<std::uint32_t>(m_samplesPerBlock, groups * 8 + 1);
    m_out.assign(size_t(samples) * channels * 2, 0);
    for (int c = 0; c < channels; ++c) Put16(m_out.data() + 2 * c, state[c].predictor);
    const std::uint8_t* data = block + 4 * channels;
    for (std::uint32_t g = 0; g < groups; ++g) {
        for (int c = 0; c < channels; ++c) {
            const std::uint8_t* group = data + (size_t(g) * channels + c) * 4;
            for (int k = 0; k < 8; ++k) {
                // The header supplied sample 0, so the nibbles start at 1. Within a group, k = 5
                // is the high half of byte 2.
                const std::uint32_t sample = 1 + g * 8 + std::uint32_t(k);
                const int nibble = (group[k / 2] >> ((k % 2) * 4)) & 15;
                const int value = state[c].Next(nibble);
                // Groups may hold more samples than the format states; the surplus is decoded but
                // not stored, since m_out has no room for it.
                if (sample < samples) Put16(m_out.data() + (size_t(sample) * channels + c) * 2, value);
            }
        }
    }
    return samples * std::uint32_t(channels) * 2;
}

// One Microsoft ADPCM block: per channel the predictor index, the delta and
// two samples (the second emitted first), fields interleaved by channel; then
// the nibbles, high first, alternating channels.
std::uint32_t WavDecoder::DecodeMsAdpcmBlock(const std::uint8_t* block, std::uint32_t bytes) {
    const int channels = m_channels;
    const std::uint32_t header = 7u * channels;
    if (bytes < header) return 0;
    int c1[2], c2[2], delta[2], s1[2], s2[2];
    const std::uint32_t pairs = std::uint32_t(m_coefficients.size() / 2);
    for (int c = 0; c < channels; ++c) {
        // For stereo the fields lie at 0 and 1 (predictors), 2 and 4 (deltas), 6 and 8 (newer
        // samples), 10 and 12 (older ones), and the nibbles start at 14.
        const std::uint32_t predictor = block[c];
        // The number is read from the block and must be checked before it indexes the coefficient
        // pairs.
        if (predictor >= pairs) return 0;  // ends the track
        c1[c] = m_coefficients[predictor * 2];
        c2[c] = m_coefficients[predictor * 2 + 1];
        delta[c] = S16(block + channels + 2 * c);
        s1[c] = S16(block + 3 * channels + 2 * c);
        s2[c] = S16(block + 5 * channels + 2 * c);
    }
    const std::uint32_t nibbles = (bytes - header) * 2;
    const std::uint32_t samples = std::min<std::uint32_t>(m_samplesPerBlock, 2 + nibbles / std::uint32_t(channels));
    m_out.assign(size_t(samples) * channels * 2, 0);
    for (int c = 0; c < channels; ++c) {
        Put16(m_out.data() + 2 * c, s2[c]);
        if (samples > 1) Put16(m_out.data() + (size_t(channels) + c) * 2, s1[c]);
    }
    for (std::uint32_t i = 0; i < nibbles; ++i) {
        // In stereo, nibble 5 is the low half of byte 2 after the header and belongs to sample 4
        // of channel 1.
        const std::uint32_t sample = 2 + i / std::uint32_t(channels);
        if (sample >= samples) break;
        const int c = int(i % std::uint32_t(channels));
        const int nibble = (block[header + i / 2] >> (i % 2 ? 0 : 4)) & 15;
        const int signedNibble = nibble & 8 ? nibble - 16 : nibble;
        // Coefficients are in 256ths. With 512 and -256, previous samples 1000 and 900 predict
        // (512000 - 230400) >> 8 = 1100; nibble 14 means -2, so a delta of 16 gives 1068.
        const int predicted = (s1[c] * c1[c] + s2[c] * c2[c]) >> 8;
        const int value = Clamp16(predicted + signedNibble * delta[c]);
        // The older sample must take over s1 before s1 is overwritten; the next prediction needs
        // both.
        s2[c] = s1[c];
        s1[c] = value;
        // The raw nibble selects the factor, not the signed one. The floor of 16 keeps the delta
        // from dying away: 16 * 230 >> 8 would be 14.
        delta[c] = std::max(16, (kMsAdaptation[nibble] * delta[c]) >> 8);
        Put16(m_out.data() + (size_t(sample) * channels + c) * 2, value);
    }
    return samples * std::uint32_t(channels) * 2;
}
