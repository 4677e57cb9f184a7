/*
 * Reads the format rules from the database into one shared list and applies them to texts by
 * inserting symbols, line breaks and blanks before key words. Acquire loads the list for the first
 * holder, Reload refills it and the last Release frees it. Applying goes rule by rule over the
 * whole text, wrapping treated keys in two control characters that shorter keys respect, and
 * strips these marks at the end.
 */
#include "textengine/TextFormatRules.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KSystem.h"
#include "textengine/WideText.h"

#include <cwchar>
#include <memory>

namespace {

constexpr wchar_t kOpen = L'\x01';  // protects a treated key from shorter keys
constexpr wchar_t kClose = L'\x02';

struct CacheState {
    int references = 0;
    std::vector<TextFormatRule> rules;
};

// A null pointer means that nobody holds the cache. There is no lock, so callers must not acquire,
// reload or release from several threads at once.
std::unique_ptr<CacheState>& State() {
    static std::unique_ptr<CacheState> state;
    return state;
}

const wchar_t* RuleFault(const TextFormatRule& r) {
    if (r.key.empty()) return L"没有关键字";
    if (r.key.find_first_of(L"\x01\x02") != std::wstring::npos) return L"关键字含有控制字符";
    // The symbol is inserted as a single wchar_t, so it must fit 16 bits and cannot be half of a
    // surrogate pair. Values 1 to 31 are refused too, which keeps the protection marks out.
    if (r.symbol < 0 || r.symbol > 0xFFFF || (r.symbol >= 0xD800 && r.symbol <= 0xDFFF) ||
        (r.symbol != 0 && r.symbol < 0x20))
        return L"符号不是一个字符";
    if (r.blanks < 0 || r.blanks > TextFormatRuleCache::kMaxBlanks) return L"缩进的空格数超出范围";
    return nullptr;
}

void Load(KDatabase& db, std::vector<TextFormatRule>& rules) {
    rules.clear();
    KRecordset rs(&db);
    // The list is already cleared, so a query that fails leaves no rules rather than the old ones.
    // The sort order is what lets a long key be treated before a shorter one contained in it.
    if (!rs.Open(L"SELECT key,symbol,crlf,blanks,id FROM [symtbl] ORDER BY length(key) DESC")) return;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TextFormatRule r;
        const wchar_t* key = rs.GetText(0);
        r.key = key ? key : L"";
        r.symbol = rs.GetInt(1, 0);
        r.crlf = rs.GetInt(2, 0);
        r.blanks = rs.GetInt(3, 0);
        if (const wchar_t* fault = RuleFault(r)) {
            wchar_t message[512];
            // The key is cut to 40 characters so that the message fits the buffer.
            std::swprintf(message, 512, L"文字格式规则 %d（关键字“%.40ls”）%ls，已跳过该规则。", rs.GetInt(4, 0),
                          r.key.c_str(), fault);
            AppMessageBox(message, MB_OK | MB_ICONWARNING);
            continue;
        }
        rules.push_back(std::move(r));
    }
}

bool IsIn(const wchar_t* set, wchar_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }

// An earlier open mark not yet closed: the occurrence lies inside a treated key.
bool InsideTreatedKey(const std::wstring& text, size_t at) {
    // The nearest mark to the left decides. Marks never nest, because a key inside a treated one
    // is skipped.
    for (size_t i = at; i > 0; --i) {
        if (text[i - 1] == kClose) return false;
        if (text[i - 1] == kOpen) return true;
    }
    return false;
}

}  // namespace

void TextFormatRuleCache::Acquire(KDatabase& db) {
    auto& state = State();
    if (state) {
        ++state->references;
        return;
    }
    // The cache exists even when loading yields nothing; later holders do not try again, only
    // Reload does.
    state = std::make_unique<CacheState>();
    state->references = 1;
    Load(db, state->rules);
}

void TextFormatRuleCache::Reload(KDatabase& db) {
    if (auto& state = State()) Load(db, state->rules);
}

void TextFormatRuleCache::Release() {
    auto& state = State();
    if (state && --state->references <= 0) state.reset();
}

bool TextFormatRuleCache::IsHeld() { return State() != nullptr; }

int TextFormatRuleCache::ReferenceCount() { return State() ? State()->references : 0; }

// The reference stays good across Reload, which refills the same vector, but not beyond the last
// Release.
const std::vector<TextFormatRule>& TextFormatRuleCache::Rules() {
    static const std::vector<TextFormatRule> none;
    return State() ? State()->rules : none;
}

// The list is used unchecked: an empty key would match at every position and the loop would never
// end.
void ApplyTextFormatRules(std::wstring& text, bool noBreaks, const std::vector<TextFormatRule>& rules) {
    bool touched = false;
    for (const TextFormatRule& rule : rules) {
        const size_t keyLength = rule.key.size();
        for (size_t at = text.find(rule.key); at != std::wstring::npos; at = text.find(rule.key, at)) {
            // A backslash directly before a key exempts that occurrence; the backslash itself
            // stays in the text.
            if ((at > 0 && text[at - 1] == L'\\') || InsideTreatedKey(text, at)) {
                at += keyLength;
                continue;
            }
            touched = true;
            const wchar_t before = at > 0 ? text[at - 1] : 0;
            size_t blanksBefore = 0;
            while (blanksBefore < at && text[at - 1 - blanksBefore] == L'\u3000') ++blanksBefore;
            // The close mark goes in first, so that the position of the open mark is still right.
            text.insert(at + keyLength, 1, kClose);
            text.insert(at, 1, kOpen);
            size_t point = at;  // where the symbol, the break and the blanks go
            // No symbol is added straight after one of these punctuation marks or opening quotes.
            if (rule.symbol != 0 && (at == 0 || !IsIn(L"‘“、。，：；", before))) {
                text.insert(point, 1, static_cast<wchar_t>(rule.symbol));
                ++point;
            }
            if (!noBreaks) {
                if (rule.crlf && (point == 0 || text[point - 1] != L'\n')) {
                    text.insert(point, 1, L'\n');
                    ++point;
                }
                // Blanks already standing before the key count: a rule of 4 with 1 present inserts
                // 3.
                const int blanks = rule.blanks - static_cast<int>(blanksBefore);
                if (rule.blanks >= 1 && blanks > 0) {
                    text.insert(point, static_cast<size_t>(blanks), L'\u3000');
                    point += static_cast<size_t>(blanks);
                }
            }
            at = point + 1 + keyLength + 1;  // behind the key and its close mark
        }
    }
    // Both characters vanish from the whole text, so callers must not use them for marks of their
    // own.
    if (touched) {
        RemoveAllOf(text, kOpen);
        RemoveAllOf(text, kClose);
    }
}

void ApplyTextFormatRules(std::wstring& text, bool noBreaks) {
    if (State()) ApplyTextFormatRules(text, noBreaks, State()->rules);
}

void ApplyTextFormatRules(KString& text, bool noBreaks) {
    std::wstring w = Wide(text);
    ApplyTextFormatRules(w, noBreaks);
    text = ToKString(w);
}
