/*
 * Independent helpers for the entry forms, without shared state: some read persons or corrections
 * from the database, others fill or read dialog controls or work on texts and buffers.
 */
#include "entry/GenealogyHelpers.h"

#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "textengine/PersonRecord.h"
#include "textengine/BoundQuery.h"

#include <cwchar>

// Puts each older name in front, so a person A with father B and grandfather C gives "C -> B -> A
// -> ", ending in an arrow. An unknown id gives an empty text. The limit of four names also ends
// longer circles of fathers.
void BuildAncestorChain(KDatabase& db, const wchar_t* table, KString& out, int personId) {
    out.Empty();
    const std::wstring quoted = KDatabase::QuoteIdentifier(table);
    BoundQuery q(db, L"SELECT sb_min,sb_fuid FROM %s WHERE sb_id=?1", quoted.c_str());
    for (int id = personId, step = 0; step < 4; ++step) {
        q.Reset();
        q.Bind(1, id);
        if (!q.Next()) break;
        KString name;
        DisplayName(name, KString(q.Text(0).c_str()));
        out = name + L" -> " + out;
        const int father = q.Int(1);
        if (father == id) break;  // a row that is its own father
        id = father;
    }
}

// The encoded letter and the written character count alike: a final G or 公 gives 1, Z or 祖 gives
// 2. Null and empty texts give 0.
int GetTextSuffixKind(const wchar_t* text) {
    const size_t n = text ? std::wcslen(text) : 0;
    if (n == 0) return 0;
    const wchar_t last = text[n - 1];
    if (last == L'G' || last == L'公') return 1;
    if (last == L'Z' || last == L'祖') return 2;
    return 0;
}

int GetNameSuffixKind(const KString& name) { return GetTextSuffixKind(name.GetString()); }

void FillZoomCombo(HWND dialog, int controlId, int percent, bool withAuto) {
    HWND combo = ::GetDlgItem(dialog, controlId);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (withAuto) ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"自动"));
    wchar_t text[16];
    for (int p = 80; p <= 200; p += 5) {
        std::swprintf(text, 16, L"%u%%", static_cast<unsigned>(p));
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // A percentage outside the steps, such as 83, matches no entry and therefore selects none.
    if (withAuto && percent == 0)
        std::wcscpy(text, L"自动");
    else
        std::swprintf(text, 16, L"%u%%", static_cast<unsigned>(percent));
    ::SetWindowTextW(combo, text);
    // A drop-down list takes its text from the matching entry.
    const LRESULT index =
        ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (index != CB_ERR) ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Parsing stops at the first character that is no digit: "125%" gives 125 and "自动" gives 0, the
// value FillZoomCombo takes for automatic.
int GetDialogItemNumber(HWND dialog, int controlId, bool isEdit) {
    if (isEdit) return static_cast<int>(::GetDlgItemInt(dialog, controlId, nullptr, FALSE));
    HWND combo = ::GetDlgItem(dialog, controlId);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return 0;
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The buffer holds 63 characters and the terminator; CB_GETLBTEXT itself checks no size.
    if (length == CB_ERR || length > 63) return 0;
    wchar_t text[64] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return static_cast<int>(std::wcstoul(text, nullptr, 10));
}

// Corrections build on each other in id order: with a to b followed by b to c, an a ends up as c.
bool ApplyCorrectionsToText(KDatabase& db, KString& text) {
    int replaced = 0;
    BoundQuery q(db, L"SELECT error, right FROM [cortbl] ORDER BY id");
    while (q.Next()) {
        const std::wstring error = q.Text(0), right = q.Text(1);
        if (error.empty()) continue;  // an empty text would match everywhere
        replaced += text.Replace(error.c_str(), right.c_str());
    }
    return replaced > 0;
}

// The length counts characters, and a negative one means up to the terminator, which is not
// appended.
bool AppendTextToBuffer(KBuffer& buffer, const wchar_t* text, int length) {
    if (!text) return false;
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    return buffer.Append(text, length * static_cast<int>(sizeof(wchar_t)));
}

MINMAXINFO* SetEntryWindowMinSize(MINMAXINFO* info) {
    info->ptMinTrackSize.x = 990;
    info->ptMinTrackSize.y = 620;
    return info;
}
