/*
 * Turns an MPEG audio stream into blocks of 16-bit PCM through libmad. OpenFile narrows the file
 * to the audio between its tags, decodes one frame for the format and works out the duration.
 * Reading is pulled from the far end: ReadChunk hands out pieces of a block, calls DecodeFrame
 * when the synthesised samples run out, and that calls FillInput when libmad lacks bytes. Rewind
 * must come before these, as it makes the libmad state and the input buffer they use. The dither
 * state is process-wide and survives a Rewind.
 */
#include "viewer/Mp3Decoder.h"

#include <mad.h>

#include <algorithm>
#include <cstring>

#include "viewer/ByteStreams.h"

namespace {

// libmad's 28 fractional bits to 16 bits: 13 bits go.
constexpr int kScaleBits = MAD_F_FRACBITS + 1 - 16;
constexpr std::int32_t kMask = (1 << kScaleBits) - 1;
constexpr std::int32_t kOne = MAD_F_ONE;
// A file whose first frame is not found within this many bytes is no MP3.
constexpr std::uint64_t kScanLimit = 1u << 20;

// The dither state of the whole run: the Part keeps it process-wide, so the
// noise shaping carries from one track to the next.
Mp3Dither g_dither = {};

void Put16(std::vector<std::uint8_t>& out, std::int16_t v) {
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t((std::uint16_t(v) >> 8) & 0xFF));
}

std::uint32_t Big32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

// From a zero state, a sample of 16777216 (2048 steps of 8192) gains 4096 for rounding and 4959 of
// dither, is cut down to 2049 steps, and leaves an error of -8192 that lowers the next sample.
std::int16_t DitherSample(std::int32_t sample, Mp3DitherChannel& state) {
    // Noise shaping, then the bias to round and the triangular dither.
    sample += state.error[0] - state.error[1] + state.error[2];
    // The errors are shifted oldest first, before error[0] is replaced at the end; another order
    // would lose one of them.
    state.error[2] = state.error[1];
    state.error[1] = state.error[0] / 2;
    std::int32_t output = sample + (1 << (kScaleBits - 1));
    const std::uint32_t random = state.random * 1664525u + 1013904223u;
    output += std::int32_t(random & kMask) - std::int32_t(state.random & kMask);
    state.random = random;
    // The sample is clipped along with the output, so that the excess does not enter the error and
    // disturb the samples that follow. After the shift the limits are 32767 and -32768.
    if (output >= kOne) {
        output = kOne - 1;
        if (sample > kOne - 1) sample = kOne - 1;
    } else if (output < -kOne) {
        output = -kOne;
        if (sample < -kOne) sample = -kOne;
    }
    output &= ~kMask;
    state.error[0] = sample - output;
    return std::int16_t(output >> kScaleBits);
}

Mp3Dither CurrentMp3Dither() { return g_dither; }

struct Mp3Decoder::Mad {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    Mad() {
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
    }
    ~Mad() {
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }
    Mad(const Mad&) = delete;
    Mad& operator=(const Mad&) = delete;
};

Mp3Decoder::Mp3Decoder() = default;
Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::OpenFile() {
    ByteStream& stream = *m_stream;
    const std::uint64_t length = stream.Length();
    m_audioStart = 0;
    m_audioEnd = length;
    m_xingFrames = 0;
    m_durationMs = 0;
    Id3v2Header id3;
    if (length >= sizeof id3 && stream.Seek(0, ByteStream::kFromStart) == 0 &&
        stream.Read(&id3, sizeof id3) == sizeof id3 && std::memcmp(id3.id, "ID3", 3) == 0) {
        // Each byte gives seven bits: 0, 0, 2, 1 make 257, and with the 10 header bytes the audio
        // starts at 267.
        const std::uint64_t size = (std::uint64_t(id3.size[0] & 0x7F) << 21) | ((id3.size[1] & 0x7F) << 14) |
                                   ((id3.size[2] & 0x7F) << 7) | (id3.size[3] & 0x7F);
        // A tag larger than the file is ignored.
        if (size + 10 < length) m_audioStart = size + 10;
    }
    // The sum keeps the 128-byte trailer from overlapping the leading tag.
    if (length >= m_audioStart + 128) {
        char tag[3];
        if (stream.Seek(std::int64_t(length - 128), ByteStream::kFromStart) == std::int64_t(length - 128) &&
            stream.Read(tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0)
            m_audioEnd = length - 128;
    }
    // The first frame that decodes gives the format.
    if (!Rewind()) return false;
    bool found = false;
    // mad_frame_decode completes the frame whose header was just decoded instead of moving to the
    // next one. A recoverable error simply loops, since libmad then searches onward; other errors
    // need more input. The limit counts bytes read into the buffer, not bytes searched, so it
    // moves in steps of a refill.
    while (!found && m_readAt - m_audioStart <= kScanLimit) {
        if (mad_header_decode(&m_mad->frame.header, &m_mad->stream) == 0) {
            const std::uint8_t* frame = m_mad->stream.this_frame;
            const std::uint32_t frameBytes = std::uint32_t(m_mad->stream.next_frame - frame);
            if (mad_frame_decode(&m_mad->frame, &m_mad->stream) == 0) {
                found = true;
                const mad_header& h = m_mad->frame.header;
                ReadXing(frame, frameBytes, h.layer, (h.flags & MAD_FLAG_LSF_EXT) ? 2 : 1, h.mode);
            }
            continue;
        }
        if (m_mad->stream.error == MAD_ERROR_BUFLEN || !MAD_RECOVERABLE(m_mad->stream.error)) {
            if (!FillInput()) break;
        }
    }
    if (!found) return false;
    const mad_header& h = m_mad->frame.header;
    m_sampleRate = h.samplerate;
    m_channels = std::uint16_t(h.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2);
    m_bits = 16;
    const std::uint32_t perFrame =
        h.layer == MAD_LAYER_I ? 384 : (h.layer == MAD_LAYER_III && (h.flags & MAD_FLAG_LSF_EXT) ? 576 : 1152);
    // Counts samples per channel, not MPEG frames. A Xing count of 1000 at 1152 samples gives
    // 1152000, which at 44100 Hz is 26122 ms and in stereo 4608000 bytes. Without that count the
    // first frame's bit rate stands for the whole file, so a variable rate gives only an estimate.
    std::uint64_t frames = 0;
    if (m_xingFrames) {
        frames = std::uint64_t(m_xingFrames) * perFrame;
    } else if (h.bitrate > 0) {
        // A free-format stream (bit rate 0) has no length to work out.
        frames = (m_audioEnd - m_audioStart) * 8 * m_sampleRate / h.bitrate;
    }
    if (m_sampleRate) m_durationMs = frames * 1000 / m_sampleRate;
    m_length = frames * m_channels * 2;
    return m_sampleRate > 0;
}

// The Xing header after the side information of the first frame: "Xing" (or
// "Info"), the flags, then the fields the flags name; one shorter than its
// flags say is ignored.
void Mp3Decoder::ReadXing(const std::uint8_t* frame, std::uint32_t size, int layer, int mpegVersion, int mode) {
    if (layer != MAD_LAYER_III) return;
    const bool mono = mode == MAD_MODE_SINGLE_CHANNEL;
    // Four bytes of frame header plus the side information: 36 for MPEG-1 stereo, 21 for MPEG-1
    // mono or low-rate stereo, 13 for low-rate mono.
    const std::uint32_t at = 4 + (mpegVersion == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (size < at + 8) return;
    const std::uint8_t* x = frame + at;
    if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0) return;
    const std::uint32_t flags = Big32(x + 4);
    // With all four flags set this is 120 bytes. The earlier size check keeps the subtraction
    // below from wrapping.
    const std::uint32_t needed =
        8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (size - at < needed) return;
    if (flags & 1) m_xingFrames = Big32(x + 8);
}

void Mp3Decoder::CloseFile() {
    m_mad.reset();
    m_input.clear();
    m_out.clear();
}

bool Mp3Decoder::Rewind() {
    if (!m_stream || m_stream->Seek(std::int64_t(m_audioStart), ByteStream::kFromStart) != std::int64_t(m_audioStart))
        return false;
    // A fresh state drops the frame data libmad carries over from the old position. The empty PCM
    // and the equal block cursors below make the next ReadChunk decode anew.
    m_mad = std::make_unique<Mad>();
    m_input.assign(kInputBytes + MAD_BUFFER_GUARD, 0);
    m_readAt = m_audioStart;
    m_ended = false;
    m_sampleIndex = 0;
    m_mad->synth.pcm.length = 0;
    m_out.clear();
    m_blockCursor = m_blockEnd = nullptr;
    return FillInput();
}

// Keeps the bytes libmad has not used and reads up to the input's size; at the
// end of the audio the guard of zero bytes lets libmad finish the last frame.
bool Mp3Decoder::FillInput() {
    if (m_ended) return false;
    mad_stream& s = m_mad->stream;
    std::uint32_t kept = 0;
    // Both pointers are null until the first buffer is set. The kept bytes lie in the same vector
    // and may overlap their new place, hence memmove.
    if (s.buffer && s.next_frame) {
        kept = std::uint32_t(s.bufend - s.next_frame);
        std::memmove(m_input.data(), s.next_frame, kept);
    }
    const std::uint64_t left = m_audioEnd > m_readAt ? m_audioEnd - m_readAt : 0;
    const std::uint32_t want = std::uint32_t(std::min<std::uint64_t>(kInputBytes - kept, left));
    const std::uint32_t got = want ? m_stream->Read(m_input.data() + kept, want) : 0;
    m_readAt += got;
    std::uint32_t total = kept + got;
    // The end shows only when a fill gets no bytes. That fill still returns true, so libmad can
    // use the guard; the next one returns false.
    if (got == 0) {
        m_ended = true;
        std::memset(m_input.data() + total, 0, MAD_BUFFER_GUARD);
        total += MAD_BUFFER_GUARD;
    }
    mad_stream_buffer(&s, m_input.data(), total);
    s.error = MAD_ERROR_NONE;
    return true;
}

bool Mp3Decoder::DecodeFrame() {
    for (;;) {
        if (mad_frame_decode(&m_mad->frame, &m_mad->stream) == 0) {
            mad_synth_frame(&m_mad->synth, &m_mad->frame);
            m_sampleIndex = 0;
            return true;
        }
        const int error = m_mad->stream.error;
        if (error == MAD_ERROR_BUFLEN) {
            if (m_ended || !FillInput()) return false;
        } else if (!MAD_RECOVERABLE(error)) {
            return false;
        }
    }
}

void Mp3Decoder::ReadChunk(const std::uint8_t*& data, std::uint32_t& size) {
    if (m_blockCursor == m_blockEnd) {
        m_out.clear();
        const mad_pcm& pcm = m_mad->synth.pcm;
        // A stereo block takes 4000 samples: three frames of 1152 and 544 samples of a fourth.
        // m_sampleIndex keeps the place in that frame for the next block. At the end the block may
        // be short or empty, and an empty one gives a size of 0.
        while (m_out.size() < kBlockBytes) {
            if (m_sampleIndex >= pcm.length && !DecodeFrame()) break;
            const bool stereoFrame = pcm.channels == 2;
            for (; m_sampleIndex < pcm.length && m_out.size() < kBlockBytes; ++m_sampleIndex) {
                const mad_fixed_t left = pcm.samples[0][m_sampleIndex];
                Put16(m_out, DitherSample(std::int32_t(left), g_dither.channel[0]));
                // The channel count stays that of the first frame: a mono frame in a stereo track
                // is doubled, and a stereo frame in a mono track gives only its left channel.
                if (m_channels == 2) {
                    const mad_fixed_t right = stereoFrame ? pcm.samples[1][m_sampleIndex] : left;
                    Put16(m_out, DitherSample(std::int32_t(right), g_dither.channel[1]));
                }
            }
        }
        m_blockCursor = m_out.data();
        m_blockEnd = m_out.data() + m_out.size();
    }
    size = std::min<std::uint32_t>(size, std::uint32_t(m_blockEnd - m_blockCursor));
    // Points into m_out, so the bytes hold only until the next block is built or the decoder is
    // rewound or closed.
    data = m_blockCursor;
    m_blockCursor += size;
}
