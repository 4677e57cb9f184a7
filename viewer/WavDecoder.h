#pragma once
// RIFF WAVE files: PCM, IEEE float (32 and 64 bits), IMA ADPCM and Microsoft
// ADPCM decoded here, MPEG Layer-3 inside WAVE converted to PCM through the
// Audio Compression Manager.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KStoredRecord.h"
#include "viewer/AudioDecoder.h"

class ByteStream;
class GrowableByteStream;

// A RIFF chunk's header as the file holds it.
struct RiffChunkHeader {
    char id[4];
    std::uint32_t size;
};
K_STORED_RECORD(RiffChunkHeader, 8);
K_STORED_FIELD(RiffChunkHeader, size, 4);

// The fixed part of a "fmt " chunk (the published WAVEFORMATEX without its
// extension size), read field by field from the file.
struct WavFormatFields {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSecond;
    std::uint32_t averageBytesPerSecond;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
};
K_STORED_RECORD(WavFormatFields, 16);
K_STORED_FIELD(WavFormatFields, samplesPerSecond, 4);
K_STORED_FIELD(WavFormatFields, blockAlign, 12);

class WavDecoder : public AudioDecoder {
public:
    enum class Kind { Pcm, Float32, Float64, ImaAdpcm, MsAdpcm };
    // The MPEG Layer-3 data converted through ACM in one piece is limited, so
    // that source and PCM fit a 32-bit process.
    static constexpr std::uint32_t kMaxMpegBytes = 16u << 20;
    static constexpr std::uint32_t kMaxConvertedBytes = 256u << 20;
    // How far the search for "RIFF" and "WAVE" reads before it gives up.
    static constexpr std::uint32_t kSearchLimit = 8192;
    static constexpr std::uint32_t kBlockBytes = 16000;

    WavDecoder();
    ~WavDecoder() override;

protected:
    bool OpenFile() override;
    void CloseFile() override;
    bool Rewind() override;
    void ReadChunk(const std::uint8_t*& data, std::uint32_t& size) override;

private:
    bool ParseChunks();
    bool ReadFormat(const std::vector<std::uint8_t>& chunk);
    bool ConvertMpeg(const std::vector<std::uint8_t>& format);
    bool DecodeNextBlock();
    std::uint32_t DecodeImaBlock(const std::uint8_t* block, std::uint32_t bytes);
    std::uint32_t DecodeMsAdpcmBlock(const std::uint8_t* block, std::uint32_t bytes);

    Kind m_kind = Kind::Pcm;
    bool m_mpeg = false;
    std::uint64_t m_fileLength = 0;
    std::uint64_t m_dataStart = 0, m_dataSize = 0, m_dataLeft = 0;
    std::uint16_t m_blockAlign = 0;
    std::uint32_t m_samplesPerBlock = 0;
    std::uint64_t m_factSamples = 0;
    bool m_hasFact = false;
    std::vector<std::int16_t> m_coefficients;         // pairs of the Microsoft ADPCM predictor
    std::vector<std::uint8_t> m_raw;                  // bytes read from the file
    std::vector<std::uint8_t> m_out;                  // the block handed out
    std::uint64_t m_decodedLeft = 0;                  // decoded bytes still to hand out (ADPCM)
    std::unique_ptr<GrowableByteStream> m_converted;  // MPEG Layer-3 data as a WAVE image of PCM
    ByteStream* m_source = nullptr;                   // the file's stream while the image is read
};
