#pragma once
// The parsed colour scheme of a theme: a store of typed property values keyed
// by (class, part, state, property), filled from the scheme INI line by line,
// and its lookup with fallbacks.
//
// Scheme lines: "; comment", "[Class]", "[Class.Part]", "[Class(State)]",
// "[Class.Part(State)]" and "Name = Value". Case never matters (every line is
// upper-cased before it is read); a section whose class, part or state is not
// known, or whose name holds ":", is ignored with all its keys; of two lines
// for one property in one section the later wins.
#include "framework/KString.h"
#include "framework/KWin32.h"
#include "skin/SkinRefObject.h"
#include "skin/SkinSchemaNames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SkinMetrics;
class SkinResourceTheme;
class SkinThemeClass;
class SkinFrame;

// Where the schema reads its scheme INI from, one line at a time.
class SkinSchemeSource {
public:
    virtual ~SkinSchemeSource() = default;
    // The next line without its line end; false at the end.
    virtual bool ReadSchemeLine(KString& line) = 0;
};

// One stored value. Margins hold left, right, top, bottom; a position x, y.
struct SkinValue {
    SkinValueKind kind = SkinValueKind::None;
    int property = 0;
    std::wstring text;    // Text
    int number = 0;       // Int, Bool (0 or 1), Color (0x00BBGGRR), Enum
    int margins[4] = {};  // Margins
    POINT position = {};  // Position
    LOGFONTW font = {};   // Font
};

// key(class, part, state, property), in unsigned 32-bit arithmetic.
constexpr std::uint32_t SkinPropertyKey(int classId, int part, int state, int property) {
    return ((static_cast<std::uint32_t>(classId) & 0xFFFFFFu) + (static_cast<std::uint32_t>(state) & 0xFFu) * 4096u +
            (static_cast<std::uint32_t>(part) & 0xFFFFu) * 64u) *
               16384u +
           static_cast<std::uint32_t>(property);
}

// The property store: 199 buckets indexed by (key >> 4) mod 199.
class SkinPropertyStore {
public:
    static constexpr unsigned kBuckets = 199;
    static unsigned BucketOf(std::uint32_t key) { return (key >> 4) % kBuckets; }

    const SkinValue* Find(std::uint32_t key) const;
    // Stores the value, replacing (and freeing) one kept under the key.
    void Set(std::uint32_t key, SkinValue value);
    void Remove(std::uint32_t key);
    void Clear();
    std::size_t Count() const { return m_count; }
    // The keys held in one bucket (for tests of the distribution).
    std::vector<std::uint32_t> KeysInBucket(unsigned bucket) const;

private:
    struct Entry {
        std::uint32_t key;
        SkinValue value;
    };
    std::vector<Entry> m_buckets[kBuckets];
    std::size_t m_count = 0;
};

// The numbers a section name reads into; all 0 when it is not found.
struct SkinSectionName {
    int classId = 0;
    int part = 0;
    int state = 0;
    bool found = false;
    std::uint32_t Key() const { return found ? SkinPropertyKey(classId, part, state, 0) : 0; }
};

class SkinSchema : public SkinRefObject {
public:
    SkinSchema();

    // Reads every line of the source into the store (cleared first). An empty
    // or unreadable scheme gives an empty store.
    void Parse(SkinSchemeSource& source);

    const SkinValue* GetValue(int classId, int part, int state, int property) const;
    // S_OK with the value when found with the getter's kind, E_INVALIDARG when
    // found with another kind, E_FAIL when not found.
    HRESULT GetInt(int classId, int part, int state, int property, int* out) const;
    HRESULT GetBool(int classId, int part, int state, int property, BOOL* out) const;
    HRESULT GetColor(int classId, int part, int state, int property, COLORREF* out) const;
    HRESULT GetFont(int classId, int part, int state, int property, LOGFONTW* out) const;

    // Reloads the metrics from the store (made on first use): after every
    // successful theme load.
    void Reset(int features);
    SkinMetrics* Metrics() const { return m_metrics.get(); }

    // Set until [Documentation] gives AlphaLevel 255.
    bool AlphaEnabled() const { return m_alpha; }
    const SkinPropertyStore& Store() const { return m_store; }

    // The loader the theme classes take their pictures from (a reference is held).
    void SetLoader(SkinResourceTheme* loader);
    SkinResourceTheme* Loader() const { return m_loader; }
    // The class of that name (case ignored), made on first use; null for a
    // name the theme does not know.
    SkinThemeClass* FindClass(const wchar_t* name);
    // Whether the handle is one of this schema's classes.
    bool OwnsClass(const void* handle) const;
    std::size_t ClassCount() const;
    // The non-client frame drawing of this theme (its region cache is
    // emptied by Reset).
    SkinFrame* Frame() const { return m_frame.get(); }

    static SkinSectionName ParseSectionName(const std::wstring& name);
    // Parses a value text (upper case) of a kind; false when it gives none.
    static bool MakeSkinValue(const wchar_t* propertyName, SkinValueKind kind, const std::wstring& text,
                              SkinValue& out);

protected:
    ~SkinSchema() override;

private:
    const SkinValue* GetTyped(int classId, int part, int state, int property, SkinValueKind kind, HRESULT* hr) const;

    SkinPropertyStore m_store;
    SkinResourceTheme* m_loader = nullptr;
    static constexpr unsigned kClassBuckets = 17;
    std::vector<std::unique_ptr<SkinThemeClass>> m_classes[kClassBuckets];
    std::unique_ptr<SkinFrame> m_frame;
    bool m_alpha = true;
    std::unique_ptr<SkinMetrics> m_metrics;
};
