#pragma once
// MPEG audio through libmad: ID3 tags skipped, a Xing header's frame count
// taken for the duration, the synthesised samples dithered to 16 bits.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KStoredRecord.h"
#include "viewer/AudioDecoder.h"

// An ID3v2 tag's header as the file holds it: "ID3", version, flags, and the
// size in four 7-bit bytes, most significant first.
struct Id3v2Header {
    char id[3];
    std::uint8_t version[2];
    std::uint8_t flags;
    std::uint8_t size[4];
};
K_STORED_RECORD(Id3v2Header, 10);
K_STORED_FIELD(Id3v2Header, size, 6);

// The noise-shaped dither from libmad's 28-bit fixed point to 16 bits, one
// state per channel. The decoders share one state for the whole run, so it
// carries from one track to the next.
struct Mp3DitherChannel {
    std::int32_t error[3];
    std::uint32_t random;
};
struct Mp3Dither {
    Mp3DitherChannel channel[2];
};
std::int16_t DitherSample(std::int32_t sample, Mp3DitherChannel& state);
Mp3Dither CurrentMp3Dither();

class Mp3Decoder : public AudioDecoder {
public:
    static constexpr std::uint32_t kInputBytes = 40000;
    static constexpr std::uint32_t kBlockBytes = 16000;
    static constexpr std::uint32_t kScanChunk = 8192;

    Mp3Decoder();
    ~Mp3Decoder() override;

    // What OpenFile found (for tests): the first frame's offset and the Xing
    // header's frame count (0 without one).
    std::uint64_t AudioStart() const { return m_audioStart; }
    std::uint32_t XingFrames() const { return m_xingFrames; }
    std::uint64_t DurationMilliseconds() const { return m_durationMs; }

protected:
    bool OpenFile() override;
    void CloseFile() override;
    bool Rewind() override;
    void ReadChunk(const std::uint8_t*& data, std::uint32_t& size) override;

private:
    struct Mad;
    bool FillInput();
    bool DecodeFrame();
    void ReadXing(const std::uint8_t* frame, std::uint32_t size, int layer, int mpegVersion, int mode);

    std::unique_ptr<Mad> m_mad;
    std::vector<std::uint8_t> m_input;
    std::vector<std::uint8_t> m_out;
    std::uint64_t m_audioStart = 0, m_audioEnd = 0, m_readAt = 0;
    std::uint32_t m_xingFrames = 0;
    std::uint64_t m_durationMs = 0;
    std::uint32_t m_sampleIndex = 0;  // the next sample of the last synthesised frame
    bool m_ended = false;
};
