/*
 * Turns the lines of a theme scheme into typed values and answers lookups on them. Parse empties
 * the store, remembers the key of the current section, adds a property number to it for an
 * accepted line and stores what MakeSkinValue reads from the text. The getters go through GetTyped
 * to GetValue, which falls back from the exact part and state to broader sections. The schema also
 * owns its theme classes, frame drawing and metrics and holds a reference on the loader. Parse has
 * to run before Reset, because the metrics are reloaded from the store.
 */
#include "skin/SkinSchema.h"

#include "framework/KGdi.h"
#include "skin/SkinFrame.h"
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinResourceTheme.h"
#include "skin/SkinThemeClass.h"

#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring TrimBlanks(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// A scanf-like reader of the value forms. Every number is read with wcstol,
// which stops at the text's end and clamps what does not fit, so a value can
// neither run past its text nor overflow.
class ValueScanner {
public:
    // The text must stay alive and unchanged while the scanner is in use, which is why ParseFont
    // keeps its tail in a named local.
    explicit ValueScanner(const std::wstring& text) : m_p(text.c_str()) {}
    explicit ValueScanner(std::wstring&&) = delete;  // it keeps a pointer into the text

    // "%i" (base from the prefix: 0x hexadecimal, 0 octal) or "%ld" (decimal).
    bool Number(int base, long& out) {
        while (std::iswspace(*m_p)) ++m_p;
        wchar_t* end = nullptr;
        const long value = std::wcstol(m_p, &end, base);
        // Without a digit to read, out keeps its old value, so the caller's default survives.
        if (end == m_p) return false;
        m_p = end;
        out = value;
        return true;
    }
    // A literal character of the format; blanks in the format match any run of blanks.
    bool Literal(wchar_t c) {
        // A blank matches even when there is none to skip, so as a separator it cannot end the
        // reading; the next Number decides that.
        if (c == L' ') {
            while (std::iswspace(*m_p)) ++m_p;
            return true;
        }
        if (*m_p != c) return false;
        ++m_p;
        return true;
    }
    const wchar_t* Rest() const { return m_p; }

private:
    const wchar_t* m_p;
};

// Without the clamp an Int text such as "99999999999" would lose its high bits; here it becomes
// INT_MAX.
int ClampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Reads up to count numbers separated by the separator; missing fields stay 0.
void ReadNumbers(const std::wstring& text, int base, wchar_t separator, long* out, int count) {
    ValueScanner scan(text);
    for (int i = 0; i < count; ++i) {
        // A comma has to follow its number directly: "1 ,2" stops after the 1, while blanks after
        // the comma are skipped by Number.
        if (i > 0 && !scan.Literal(separator)) return;
        if (!scan.Number(base, out[i])) return;
    }
}

struct ScreenFontInfo {
    int pixelsPerInch = 96;
    BYTE charset = DEFAULT_CHARSET;
};

ScreenFontInfo ReadScreenFontInfo() {
    ScreenFontInfo info;
    KClientDC screen;
    // Without a screen DC the defaults above stand, so a font still gets a usable height.
    if (screen.Dc()) {
        info.pixelsPerInch = ::GetDeviceCaps(screen.Dc(), LOGPIXELSY);
        info.charset = static_cast<BYTE>(::GetTextCharset(screen.Dc()));
    }
    return info;
}

// "Face, size[, style]": the face is cut to what lfFaceName holds and the
// style word is bounded, whatever length the text has.
bool ParseFont(const std::wstring& text, LOGFONTW& font) {
    const std::size_t comma = text.find(L',');
    if (comma == std::wstring::npos) return false;
    std::wstring face = TrimBlanks(text.substr(0, comma));
    if (face.empty()) return false;
    // One unit of lfFaceName is kept for the terminator, so at most 31 units are copied below.
    if (face.size() > LF_FACESIZE - 1) face.resize(LF_FACESIZE - 1);
    long size = 0;
    const std::wstring after = text.substr(comma + 1);
    ValueScanner scan(after);
    if (!scan.Number(10, size)) return false;
    wchar_t style[32] = {};
    // The blank always matches, so the comma decides whether a style follows; "TAHOMA, 8" leaves
    // the style empty and gets the normal weight.
    if (scan.Literal(L' ') && scan.Literal(L',')) {
        scan.Literal(L' ');
        const wchar_t* p = scan.Rest();
        std::size_t n = 0;
        while (p[n] && !std::iswspace(p[n]) && n < 31) {
            style[n] = p[n];
            ++n;
        }
    }
    const ScreenFontInfo screen = ReadScreenFontInfo();
    font = LOGFONTW{};
    // The negative sign asks GDI for the character height instead of the cell height. Size 8 at 96
    // pixels per inch is 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so lfHeight is -11.
    font.lfHeight = -::MulDiv(ClampToInt(size), screen.pixelsPerInch, 72);
    font.lfWeight = SkinNamesEqual(style, L"BOLD") ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = screen.charset;
    std::wmemcpy(font.lfFaceName, face.c_str(), face.size());
    font.lfFaceName[face.size()] = L'\0';
    return true;
}

}  // namespace

// The pointer leads into a bucket's vector, so a later Set, Remove or Clear can leave it dangling;
// copy what must outlast the next change. BucketOf drops the low four bits, so neighbouring keys
// share a bucket and the whole key is compared.
const SkinValue* SkinPropertyStore::Find(std::uint32_t key) const {
    for (const Entry& e : m_buckets[BucketOf(key)])
        if (e.key == key) return &e.value;
    return nullptr;
}

void SkinPropertyStore::Set(std::uint32_t key, SkinValue value) {
    auto& bucket = m_buckets[BucketOf(key)];
    for (Entry& e : bucket) {
        if (e.key == key) {
            e.value = std::move(value);
            return;
        }
    }
    bucket.push_back(Entry{key, std::move(value)});
    ++m_count;
}

void SkinPropertyStore::Remove(std::uint32_t key) {
    auto& bucket = m_buckets[BucketOf(key)];
    for (std::size_t i = 0; i < bucket.size(); ++i) {
        if (bucket[i].key == key) {
            bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
            --m_count;
            return;
        }
    }
}

void SkinPropertyStore::Clear() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    for (auto& bucket : m_buckets) std::vector<Entry>().swap(bucket);
    m_count = 0;
}

std::vector<std::uint32_t> SkinPropertyStore::KeysInBucket(unsigned bucket) const {
    std::vector<std::uint32_t> keys;
    if (bucket < kBuckets)
        for (const Entry& e : m_buckets[bucket]) keys.push_back(e.key);
    return keys;
}

// The frame receives this before m_alpha and m_metrics are initialised, since both are declared
// after m_frame; its constructor must not use them.
SkinSchema::SkinSchema() : m_frame(std::make_unique<SkinFrame>(this)) {}

SkinSchema::~SkinSchema() {
    // The frame and the classes go before the loader is released, because the classes take their
    // pictures from it. Left to the member destructors, they would outlive that reference.
    m_frame.reset();
    for (auto& bucket : m_classes) bucket.clear();
    if (m_loader) m_loader->Release();
}

void SkinSchema::SetLoader(SkinResourceTheme* loader) {
    // Taking the new reference first keeps the loader alive when the same one is set again.
    if (loader) loader->AddRef();
    if (m_loader) m_loader->Release();
    m_loader = loader;
}

SkinThemeClass* SkinSchema::FindClass(const wchar_t* name) {
    if (!name || !*name) return nullptr;
    const KString upper = SkinClassMap::Upper(name);
    // The hash of the image caches (h * 33 + unit over the name, 17 buckets).
    static_assert(kClassBuckets == ThemeImageCache::kBuckets);
    auto& bucket = m_classes[ThemeImageCache::BucketOf(upper)];
    for (const auto& c : bucket)
        if (c->Name() == upper) return c.get();
    const int classId = LookupClassId(upper);
    if (classId == 0) return nullptr;
    // The bucket holds pointers, so a class keeps its address when the vector grows and can serve
    // as a handle.
    bucket.push_back(std::make_unique<SkinThemeClass>(this, upper, classId));
    return bucket.back().get();
}

// Compares addresses only and never reads through the handle, so a stale or foreign pointer may be
// passed.
bool SkinSchema::OwnsClass(const void* handle) const {
    if (!handle) return false;
    for (const auto& bucket : m_classes)
        for (const auto& c : bucket)
            if (c.get() == handle) return true;
    return false;
}

std::size_t SkinSchema::ClassCount() const {
    std::size_t n = 0;
    for (const auto& bucket : m_classes) n += bucket.size();
    return n;
}

void SkinSchema::Reset(int features) {
    m_frame->Reset();
    // Metrics() is null until the first Reset.
    if (!m_metrics) m_metrics = std::make_unique<SkinMetrics>(this);
    m_metrics->Reload(features);
}

// All three numbers are set together at the end, so a rejected name leaves them 0.
// "BUTTON.PUSHBUTTON(HOT)" splits into class 7, part 1 and state 2.
SkinSectionName SkinSchema::ParseSectionName(const std::wstring& name) {
    SkinSectionName result;
    if (name.find(L':') != std::wstring::npos) return result;
    std::wstring rest;
    for (wchar_t c : name)
        if (!IsBlank(c)) rest += c;
    std::wstring state;
    const std::size_t open = rest.find(L'(');
    if (open != std::wstring::npos) {
        state = rest.substr(open + 1);
        if (!state.empty()) state.pop_back();  // the ")"
        rest.resize(open);
    }
    std::wstring className = rest;
    std::wstring part;
    const std::size_t dot = rest.find(L'.');
    if (dot != std::wstring::npos) {
        className = rest.substr(0, dot);
        part = rest.substr(dot + 1);
    }
    const int classId = LookupClassId(className.c_str());
    if (!classId) return result;
    int partId = 0;
    if (dot != std::wstring::npos) {
        partId = LookupPartId(className.c_str(), part.c_str());
        // A named but unknown part rejects the section; otherwise its keys would land on the whole
        // class.
        if (!partId) return result;
    }
    int stateId = 0;
    if (open != std::wstring::npos) {
        // The state word is looked up under the part when there is one, else under the class.
        stateId = LookupStateId(dot != std::wstring::npos ? part.c_str() : className.c_str(), state.c_str());
        if (!stateId) return result;
    }
    result.classId = classId;
    result.part = partId;
    result.state = stateId;
    result.found = true;
    return result;
}

bool SkinSchema::MakeSkinValue(const wchar_t* propertyName, SkinValueKind kind, const std::wstring& text,
                               SkinValue& out) {
    out.kind = kind;
    switch (kind) {
    case SkinValueKind::Text:
        out.text = text;
        return true;
    case SkinValueKind::Int: {
        // The first 20 characters, as the C library's integer parse reads them.
        const std::wstring head = text.substr(0, 20);
        // Base 10 only: "0x10" reads as 0 here, unlike in colours and positions.
        out.number = ClampToInt(std::wcstoll(head.c_str(), nullptr, 10));
        return true;
    }
    case SkinValueKind::Bool:
        out.number = SkinNamesEqual(text.c_str(), L"TRUE") ? 1 : 0;
        return true;
    case SkinValueKind::Color: {
        long rgb[3] = {};
        ReadNumbers(text, 0, L' ', rgb, 3);
        // Each field is cut to its low byte: "255 128 0" gives 0x000080FF, and 300 would become
        // 44.
        out.number = static_cast<int>((rgb[0] & 0xFF) | (rgb[1] & 0xFF) << 8 | (rgb[2] & 0xFF) << 16);
        return true;
    }
    case SkinValueKind::Margins: {
        long m[4] = {};
        ReadNumbers(text, 10, L',', m, 4);
        for (int i = 0; i < 4; ++i) out.margins[i] = ClampToInt(m[i]);
        return true;
    }
    case SkinValueKind::Font:
        return ParseFont(text, out.font);
    case SkinValueKind::Enum:
        // An unknown word is stored as -1 and still counts as a found value.
        out.number = LookupEnumValue(propertyName, text.c_str());
        return true;
    case SkinValueKind::Position: {
        long p[2] = {};
        ReadNumbers(text, 0, L',', p, 2);
        out.position = POINT{ClampToInt(p[0]), ClampToInt(p[1])};
        return true;
    }
    default:
        return false;  // integer lists and unknown kinds are not stored
    }
}

void SkinSchema::Parse(SkinSchemeSource& source) {
    m_store.Clear();
    m_alpha = true;
    // 0 stands for "no usable section"; class ids start at 1, so a known section never has this
    // key.
    std::uint32_t sectionKey = 0;
    KString raw;
    while (source.ReadSchemeLine(raw)) {
        std::wstring line(raw.GetString(), static_cast<std::size_t>(raw.GetLength()));
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        line.erase(0, first);
        if (!line.empty() && line[0] == L';') continue;
        const std::size_t comment = line.find(L';');
        // A semicolon cuts the line wherever it stands, also inside a value.
        if (comment != std::wstring::npos) line.resize(comment);
        while (!line.empty() && IsBlank(line.back())) line.pop_back();
        if (line.empty()) continue;
        ::CharUpperBuffW(line.data(), static_cast<DWORD>(line.size()));
        if (line[0] == L'[') {
            // A lone "[" gives an empty name, which matches no class, so the keys after it are
            // ignored.
            const std::wstring name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::wstring();
            sectionKey = ParseSectionName(name).Key();
            continue;
        }
        // Searching from 1 leaves a line that starts with "=" without a match, so the name is
        // never empty.
        const std::size_t equals = line.find(L'=', 1);
        if (sectionKey == 0 || equals == std::wstring::npos) continue;
        std::wstring name = line.substr(0, equals);
        while (!name.empty() && IsBlank(name.back())) name.pop_back();
        SkinValueKind kind = SkinValueKind::None;
        const int property = LookupPropertyId(name.c_str(), &kind);
        if (!property || kind == SkinValueKind::None) continue;
        // The section key has its low 14 bits clear, so adding the number equals SkinPropertyKey
        // with that property.
        const std::uint32_t key = sectionKey + static_cast<std::uint32_t>(property);
        // The old value goes before the new text is parsed, so an unreadable later font line also
        // discards the earlier font.
        m_store.Remove(key);
        SkinValue value;
        value.property = property;
        if (MakeSkinValue(name.c_str(), kind, TrimBlanks(line.substr(equals + 1)), value))
            m_store.Set(key, std::move(value));
    }
    int alphaLevel = 0;
    const SkinValue* alpha = m_store.Find(SkinPropertyKey(kSkinClassDocumentation, 0, 0, kSkinPropAlphaLevel));
    if (alpha && alpha->kind == SkinValueKind::Int) alphaLevel = alpha->number;
    if (alphaLevel == 255) m_alpha = false;
}

// The first hit wins, from narrow to broad: part with state, part alone, class with state, class
// alone, then Globals. The kind plays no role here.
const SkinValue* SkinSchema::GetValue(int classId, int part, int state, int property) const {
    if (state != 0)
        if (const SkinValue* v = m_store.Find(SkinPropertyKey(classId, part, state, property))) return v;
    if (const SkinValue* v = m_store.Find(SkinPropertyKey(classId, part, 0, property))) return v;
    if (part != 0) {
        if (state != 0)
            if (const SkinValue* v = m_store.Find(SkinPropertyKey(classId, 0, state, property))) return v;
        if (const SkinValue* v = m_store.Find(SkinPropertyKey(classId, 0, 0, property))) return v;
    }
    return m_store.Find(SkinPropertyKey(kSkinClassGlobals, 0, 0, property));
}

// A value of the wrong kind ends the search with E_INVALIDARG, even if a broader section holds the
// right kind. hr is written on every path and must not be null.
const SkinValue* SkinSchema::GetTyped(int classId, int part, int state, int property, SkinValueKind kind,
                                      HRESULT* hr) const {
    const SkinValue* value = GetValue(classId, part, state, property);
    if (!value) {
        *hr = E_FAIL;
        return nullptr;
    }
    if (value->kind != kind) {
        *hr = E_INVALIDARG;
        return nullptr;
    }
    *hr = S_OK;
    return value;
}

// On failure out stays untouched; a null out just tests whether the value exists.
HRESULT SkinSchema::GetInt(int classId, int part, int state, int property, int* out) const {
    HRESULT hr;
    const SkinValue* v = GetTyped(classId, part, state, property, SkinValueKind::Int, &hr);
    if (v && out) *out = v->number;
    return hr;
}

HRESULT SkinSchema::GetBool(int classId, int part, int state, int property, BOOL* out) const {
    HRESULT hr;
    const SkinValue* v = GetTyped(classId, part, state, property, SkinValueKind::Bool, &hr);
    if (v && out) *out = v->number;
    return hr;
}

HRESULT SkinSchema::GetColor(int classId, int part, int state, int property, COLORREF* out) const {
    HRESULT hr;
    const SkinValue* v = GetTyped(classId, part, state, property, SkinValueKind::Color, &hr);
    if (v && out) *out = static_cast<COLORREF>(v->number);
    return hr;
}

HRESULT SkinSchema::GetFont(int classId, int part, int state, int property, LOGFONTW* out) const {
    HRESULT hr;
    const SkinValue* v = GetTyped(classId, part, state, property, SkinValueKind::Font, &hr);
    if (v && out) *out = v->font;
    return hr;
}
