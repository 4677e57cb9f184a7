#include "viewer/WmaDecoder.h"

#include <wmsdkidl.h>
#include <nserror.h>

#include <algorithm>
#include <cstring>

#include "viewer/ByteStreams.h"

namespace {

// The wave format type of a media type (DirectShow's FORMAT_WaveFormatEx).
const GUID kWaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
const GUID kAudioMajorType = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Media types larger than this are no audio format any reader offers.
constexpr DWORD kMaxMediaType = 64 * 1024;

template <class T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }
    void Reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T** Out() {
        Reset();
        return &p;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The media type of the properties, its wave format copied out after its
// size is checked; false for a type that is not a wave format.
bool WaveFormatOf(IWMMediaProps* props, GUID* major, WAVEFORMATEX* format) {
    DWORD size = 0;
    if (FAILED(props->GetMediaType(nullptr, &size)) || size < sizeof(WM_MEDIA_TYPE) || size > kMaxMediaType)
        return false;
    std::vector<std::uint64_t> block((size + 7) / 8);
    auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
    if (FAILED(props->GetMediaType(type, &size))) return false;
    if (major) *major = type->majortype;
    if (!format) return true;
    if (type->formattype != kWaveFormatEx || !type->pbFormat || type->cbFormat < sizeof(PCMWAVEFORMAT)) return false;
    const auto* start = reinterpret_cast<const std::uint8_t*>(type);
    const auto* at = type->pbFormat;
    // The format lies inside the block the reader filled.
    if (at < start || std::uint64_t(at - start) + type->cbFormat > size) return false;
    *format = WAVEFORMATEX{};
    std::memcpy(format, at, std::min<size_t>(type->cbFormat, sizeof(WAVEFORMATEX)));
    if (type->cbFormat < sizeof(WAVEFORMATEX)) format->cbSize = 0;
    return true;
}

class SystemWmaSource : public WmaSource {
public:
    explicit SystemWmaSource(IWMSyncReader* reader) { m_reader.p = reader; }
    ~SystemWmaSource() override { Close(); }

    HRESULT Open(IStream* stream) override { return m_reader->OpenStream(stream); }
    DWORD OutputCount() override {
        DWORD n = 0;
        return SUCCEEDED(m_reader->GetOutputCount(&n)) ? n : 0;
    }
    bool IsAudioOutput(DWORD output) override {
        ComRef<IWMOutputMediaProps> props;
        GUID major = {};
        return SUCCEEDED(m_reader->GetOutputProps(output, props.Out())) && WaveFormatOf(props.p, &major, nullptr) &&
               major == kAudioMajorType;
    }
    bool CurrentFormat(DWORD output, WAVEFORMATEX& format) override {
        ComRef<IWMOutputMediaProps> props;
        return SUCCEEDED(m_reader->GetOutputProps(output, props.Out())) && WaveFormatOf(props.p, nullptr, &format);
    }
    void DisableDiscreteOutput(DWORD output) override {
        const BOOL no = FALSE;
        m_reader->SetOutputSetting(output, L"EnableDiscreteOutput", WMT_TYPE_BOOL, reinterpret_cast<const BYTE*>(&no),
                                   sizeof no);
    }
    void SetSpeakerConfig(DWORD output, DWORD speakers) override {
        m_reader->SetOutputSetting(output, L"SpeakerConfig", WMT_TYPE_DWORD, reinterpret_cast<const BYTE*>(&speakers),
                                   sizeof speakers);
    }
    std::vector<Offered> WaveFormats(DWORD output) override {
        std::vector<Offered> out;
        DWORD n = 0;
        if (FAILED(m_reader->GetOutputFormatCount(output, &n))) return out;
        for (DWORD i = 0; i < n && i < 1024; ++i) {
            ComRef<IWMOutputMediaProps> props;
            Offered o = {i, {}};
            if (SUCCEEDED(m_reader->GetOutputFormat(output, i, props.Out())) &&
                WaveFormatOf(props.p, nullptr, &o.format))
                out.push_back(o);
        }
        return out;
    }
    bool UseFormat(DWORD output, DWORD index) override {
        ComRef<IWMOutputMediaProps> props;
        return SUCCEEDED(m_reader->GetOutputFormat(output, index, props.Out())) &&
               SUCCEEDED(m_reader->SetOutputProps(output, props.p));
    }
    bool StreamNumber(DWORD output, WORD& stream) override {
        return SUCCEEDED(m_reader->GetStreamNumberForOutput(output, &stream));
    }
    HRESULT SetReadStreamSamples(WORD stream, bool compressed) override {
        return m_reader->SetReadStreamSamples(stream, compressed ? TRUE : FALSE);
    }
    bool Duration(std::uint64_t& value) override {
        ComRef<IWMHeaderInfo> info;
        if (FAILED(m_reader->QueryInterface(__uuidof(IWMHeaderInfo), reinterpret_cast<void**>(info.Out()))))
            return false;
        WORD stream = 0, length = sizeof value;
        WMT_ATTR_DATATYPE type = WMT_TYPE_QWORD;
        QWORD duration = 0;
        if (FAILED(
                info->GetAttributeByName(&stream, L"Duration", &type, reinterpret_cast<BYTE*>(&duration), &length)) ||
            type != WMT_TYPE_QWORD || length != sizeof duration)
            return false;
        value = duration;
        return true;
    }
    HRESULT NextSample(WORD stream, const std::uint8_t*& data, DWORD& length) override {
        m_sample.Reset();
        QWORD time = 0, duration = 0;
        DWORD flags = 0, output = 0;
        WORD number = 0;
        const HRESULT hr = m_reader->GetNextSample(stream, m_sample.Out(), &time, &duration, &flags, &output, &number);
        if (FAILED(hr) || !m_sample) return FAILED(hr) ? hr : E_FAIL;
        BYTE* bytes = nullptr;
        if (FAILED(m_sample->GetBufferAndLength(&bytes, &length)) || !bytes) return E_FAIL;
        data = bytes;
        return S_OK;
    }
    bool Restart() override {
        m_sample.Reset();
        return SUCCEEDED(m_reader->SetRange(0, 0));
    }
    void Close() override {
        m_sample.Reset();
        if (m_reader) m_reader->Close();
    }

private:
    ComRef<IWMSyncReader> m_reader;
    ComRef<INSSBuffer> m_sample;
};

}  // namespace

std::unique_ptr<WmaSource> MakeSystemWmaSource() {
    // Looked up by name: a system without the Windows Media reader plays no
    // Windows Media files and nothing else changes.
    static HMODULE module = ::LoadLibraryW(L"wmvcore.dll");
    if (!module) return nullptr;
    using Create = HRESULT(WINAPI*)(IUnknown*, DWORD, IWMSyncReader**);
    const auto create =
        reinterpret_cast<Create>(reinterpret_cast<void*>(::GetProcAddress(module, "WMCreateSyncReader")));
    IWMSyncReader* reader = nullptr;
    if (!create || FAILED(create(nullptr, 0, &reader)) || !reader) return nullptr;
    return std::make_unique<SystemWmaSource>(reader);
}

WmaReader::WmaReader(std::unique_ptr<WmaSource> source, int speakers)
    : m_source(std::move(source)), m_speakers(speakers) {}

WmaReader::~WmaReader() { Close(); }

bool WmaReader::Open(ByteStream& stream) {
    Close();
    if (!m_source) return false;
    m_comStarted = SUCCEEDED(::CoInitialize(nullptr));
    m_comThread = ::GetCurrentThreadId();
    m_adapter = new FileIStream(stream);
    stream.Seek(0, ByteStream::kFromStart);
    if (FAILED(m_source->Open(m_adapter))) {
        // Some files carry 30 bytes before their header.
        stream.Seek(30, ByteStream::kFromStart);
        if (FAILED(m_source->Open(m_adapter))) return false;
    }
    const DWORD outputs = m_source->OutputCount();
    for (DWORD output = 0; output < outputs && !m_chosen; ++output) {
        if (!m_source->IsAudioOutput(output)) continue;
        m_source->DisableDiscreteOutput(output);
        if (m_speakers > 2) m_source->SetSpeakerConfig(output, DWORD(m_speakers));
        m_chosen = ChooseFormat(output);
        if (m_chosen) m_output = output;
    }
    if (!m_chosen || !m_source->StreamNumber(m_output, m_stream)) {
        m_chosen = false;
        return false;
    }
    if (m_source->SetReadStreamSamples(m_stream, false) == NS_E_PROTECTED_CONTENT) m_protected = true;
    if (!m_source->Duration(m_duration)) m_duration = 0;
    return true;
}

bool WmaReader::ChooseFormat(DWORD output) {
    const std::vector<WmaSource::Offered> offered = m_source->WaveFormats(output);
    WAVEFORMATEX own = {};
    const bool known = m_source->CurrentFormat(output, own);
    const WmaSource::Offered* best = nullptr;
    auto richer = [](const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
        if (a.wBitsPerSample != b.wBitsPerSample) return a.wBitsPerSample > b.wBitsPerSample;
        if (a.nSamplesPerSec != b.nSamplesPerSec) return a.nSamplesPerSec > b.nSamplesPerSec;
        return a.nChannels > b.nChannels;
    };
    for (const WmaSource::Offered& o : offered) {
        const WAVEFORMATEX& f = o.format;
        // Only PCM the sound output can take.
        if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels == 0 || f.nSamplesPerSec == 0 || f.wBitsPerSample == 0)
            continue;
        if (m_speakers == 0) {
            if (!known || f.nSamplesPerSec != own.nSamplesPerSec || f.nChannels != own.nChannels) continue;
            if (!best || f.wBitsPerSample > best->format.wBitsPerSample) best = &o;
        } else if (m_speakers > 0) {
            if (f.nChannels != m_speakers) continue;
            if (!best || richer(f, best->format)) best = &o;
        } else if (!best || richer(f, best->format)) {
            best = &o;
        }
    }
    if (!best || !m_source->UseFormat(output, best->index)) return false;
    m_format = best->format;
    m_format.cbSize = 0;
    return true;
}

std::uint64_t WmaReader::LengthBytes() const {
    const std::uint64_t hundredths = m_duration / 100000;
    const std::uint64_t frames = std::uint64_t(m_format.nSamplesPerSec) * (hundredths / 100);
    return frames * m_format.nChannels * m_format.wBitsPerSample / 8;
}

void WmaReader::Close() {
    if (m_source) m_source->Close();
    if (m_adapter) m_adapter->Release();
    m_adapter = nullptr;
    // COM is left on the thread that started it.
    if (m_comStarted && m_comThread == ::GetCurrentThreadId()) ::CoUninitialize();
    m_comStarted = false;
    m_chosen = m_protected = false;
    m_format = {};
    m_duration = 0;
}

WmaDecoder::WmaDecoder() : m_factory(MakeSystemWmaSource) {}

WmaDecoder::~WmaDecoder() { Close(); }

bool WmaDecoder::OpenFile() {
    m_reader.reset();
    m_protected = false;
    std::unique_ptr<WmaSource> source = m_factory ? m_factory() : nullptr;
    if (!source) return false;
    auto reader = std::make_unique<WmaReader>(std::move(source), m_speakers);
    if (!reader->Open(*m_stream)) return false;
    // A protected file opens, but it is not readable and plays nothing.
    m_protected = reader->Protected();
    if (m_protected) return false;
    const WAVEFORMATEX& f = reader->Format();
    m_bits = f.wBitsPerSample;
    m_channels = f.nChannels;
    m_sampleRate = f.nSamplesPerSec;
    m_length = reader->LengthBytes();
    m_reader = std::move(reader);
    m_started = false;
    m_handedOut = 0;
    return true;
}

void WmaDecoder::CloseFile() {
    m_reader.reset();
    m_blockCursor = m_blockEnd = nullptr;
}

bool WmaDecoder::Rewind() {
    if (!m_reader) return false;
    m_blockCursor = m_blockEnd = nullptr;
    m_handedOut = 0;
    if (!m_started) return true;
    m_started = false;
    return m_reader->Source()->Restart();
}

void WmaDecoder::ReadChunk(const std::uint8_t*& data, std::uint32_t& size) {
    data = nullptr;
    if (!m_reader || (m_length && m_handedOut >= m_length)) {
        size = 0;
        return;
    }
    while (m_blockCursor == m_blockEnd) {
        const std::uint8_t* bytes = nullptr;
        DWORD length = 0;
        m_started = true;
        if (FAILED(m_reader->Source()->NextSample(m_reader->Stream(), bytes, length)) || (!bytes && length > 0)) {
            m_blockCursor = m_blockEnd = nullptr;
            size = 0;
            return;
        }
        if (length == 0) continue;  // an empty sample: on to the next
        m_blockCursor = bytes;
        m_blockEnd = bytes + length;
    }
    std::uint64_t n = std::min<std::uint64_t>(size, std::uint64_t(m_blockEnd - m_blockCursor));
    // Never beyond the length the duration gives.
    if (m_length) n = std::min(n, m_length - m_handedOut);
    data = m_blockCursor;
    size = std::uint32_t(n);
    m_blockCursor += n;
    m_handedOut += n;
}
