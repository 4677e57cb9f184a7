/*
 * Keeps a table of word corrections, applies it to the person records and exchanges it through a
 * protected file. CheckCorrectionPair vets a pair and may rewrite its right word;
 * ReadCorrectionPairs supplies the pairs in id order, and ApplyCorrectionsToRecords runs them over
 * the text columns of each record through CorrectStoredText, in one transaction. That function
 * hides the parser's marks behind placeholder characters first and restores them last, so that a
 * pair cannot damage them. WriteCorrectionFile and ReadCorrectionFile share one layout of header
 * and pairs, and ImportCorrectionPairs adds to the table what it does not yet know.
 */
#include "entry/CorrectionTable.h"

#include "entry/EntryResources.h"
#include "framework/KArchive.h"
#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KProgressDlg.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "framework/KTransaction.h"
#include "textengine/BoundQuery.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"
#include "textengine/WideText.h"

#include <cstdint>
#include <cwctype>
#include <set>

namespace {

// This name and the two check values open the file's archive; a reader that finds any of them
// different rejects the file.
const wchar_t kFileType[] = L"lfjbFixedSettingFile";
constexpr std::uint32_t kCheckValue1 = 0x424A464Cu;  // "LFJB"
constexpr std::uint32_t kCheckValue2 = 0x58494621u;  // "!FIX"
const wchar_t kKeywordCharacters[] = L"`~!@#$%^&*()-_+=|{}[]:;'\",<.>/?";

// The first unit of the private-use area that stands for a token while the
// pairs run; no pair holds one.
constexpr wchar_t kTokenBase = 0xE000;
// 0x1900 units from 0xE000 end at 0xF8FF, the last of the private-use area, so a placeholder never
// runs into ordinary characters.
constexpr int kMaxTokens = 0x1900;

// Digits, lower-case Latin letters and the listed signs are refused. The backslash is not among
// them, which matters because CheckCorrectionPair puts backslashes into right words. A null
// character counts as a keyword too, since wcschr also finds the terminator.
bool IsKeywordCharacter(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || std::wcschr(kKeywordCharacters, c) != nullptr;
}

// The parser's own marks in a stored text: the numbered placeholders <n> {n}
// #n# *n* !n! @n@ $n$, the words of the special clauses (YANGZI ...) and the
// final markers of names, every run of upper-case Latin letters.
std::wstring HideTokens(const std::wstring& text, std::vector<std::wstring>& tokens) {
    // The two strings are paired by position: the closing sign for kOpen[k] is kClose[k], so "<"
    // needs ">" while "#" needs another "#".
    static const std::wstring kOpen = L"<{#*!@$", kClose = L">}#*!@$";
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        size_t end = i;
        const size_t open = kOpen.find(text[i]);
        if (open != std::wstring::npos) {
            size_t d = i + 1;
            while (d < text.size() && text[d] >= L'0' && text[d] <= L'9') ++d;
            // At least one digit and the matching closing sign are required. "#12#" at 0 gives d =
            // 3 and end = 4, one token; "<>" and "<12}" leave end at i and stay ordinary text.
            if (d > i + 1 && d < text.size() && text[d] == kClose[open]) end = d + 1;
        } else {
            while (end < text.size() && text[end] >= L'A' && text[end] <= L'Z') ++end;
        }
        // Once the table is full, further marks are copied as plain characters and the pairs can
        // reach them.
        if (end > i && static_cast<int>(tokens.size()) < kMaxTokens) {
            // The placeholder's distance from kTokenBase is the token's index, so "<1>王AB" becomes
            // 0xE000, 王, 0xE001. A mark that occurs twice gets two entries.
            out += static_cast<wchar_t>(kTokenBase + tokens.size());
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::wstring ShowTokens(const std::wstring& text, const std::vector<std::wstring>& tokens) {
    std::wstring out;
    for (wchar_t c : text) {
        // For a character below the base the difference is negative and wraps to a huge index; the
        // test against kTokenBase and the table size lets only real placeholders through.
        const size_t k = static_cast<size_t>(c - kTokenBase);
        if (c >= kTokenBase && k < tokens.size())
            out += tokens[k];
        else
            out += c;
    }
    return out;
}

// Every occurrence of error replaced by right, left to right, never over the
// text just put in.
void ReplaceEvery(std::wstring& text, const std::wstring& error, const std::wstring& right) {
    // The search goes on behind the inserted word, so a right word that contains the error does
    // not feed the loop. The error must not be empty: it would match at each position and the text
    // would grow without end. Both callers rule that out beforehand.
    for (size_t at = text.find(error); at != std::wstring::npos; at = text.find(error, at + right.size()))
        text.replace(at, error.size(), right);
}

// The same where an occurrence that already stands inside its right word is
// left alone: a second run changes nothing.
void ReplaceOutsideRight(std::wstring& text, const std::wstring& error, const std::wstring& right) {
    for (size_t at = text.find(error); at != std::wstring::npos;) {
        bool inside = false;
        // The earliest start from which the right word could still cover the whole occurrence.
        // With a one-character error at 5 and a right word of three, from is 3 and the starts 3, 4
        // and 5 are tried. If the right word is shorter than the error, from lies behind at and
        // nothing counts as inside.
        const size_t from = at + error.size() > right.size() ? at + error.size() - right.size() : 0;
        for (size_t j = from; j <= at && !inside; ++j) inside = text.compare(j, right.size(), right) == 0;
        if (inside) {
            // One unit further, not a whole word, so that an overlapping occurrence is still
            // examined.
            at = text.find(error, at + 1);
            continue;
        }
        text.replace(at, error.size(), right);
        at = text.find(error, at + right.size());
    }
}

// Ties a database column to its member in PersonRecord, so that one loop can build the SQL,
// correct the field and bind it.
struct CorrectedColumn {
    const wchar_t* name;
    KString PersonRecord::*field;
    bool nameColumn;  // keeps names or lists of names
    bool core;        // read in the family-tree work mode too
};

// Column name and member come from the same token, so the two cannot drift apart.
#define K_COLUMN(c, isName, isCore) \
    { L## #c, &PersonRecord::c, isName, isCore }
// The order fixes the parameter numbers of the UPDATE. Its SET list and the binding loop both walk
// this table with the same core filter and have to stay in step.
const CorrectedColumn kColumns[] = {
    K_COLUMN(sb_min, true, true),          K_COLUMN(sb_min1, true, false),     K_COLUMN(sb_min2, true, false),
    K_COLUMN(sb_hui, false, false),        K_COLUMN(sb_zihao1, true, false),   K_COLUMN(sb_hao1, true, false),
    K_COLUMN(sb_fu, true, true),           K_COLUMN(sb_tiaozi1, true, false),  K_COLUMN(sb_sizi1, true, false),
    K_COLUMN(sb_text, false, true),        K_COLUMN(sb_min3, true, false),     K_COLUMN(sb_zihao2, true, false),
    K_COLUMN(sb_zihao3, true, false),      K_COLUMN(sb_hao2, true, false),     K_COLUMN(sb_hao3, true, false),
    K_COLUMN(sb_sizi2, true, false),       K_COLUMN(sb_sinv, true, false),     K_COLUMN(sb_yangzi, true, false),
    K_COLUMN(sb_yangnv, true, false),      K_COLUMN(sb_memo, false, true),     K_COLUMN(sb_tiaozi2, true, false),
    K_COLUMN(sb_tiaonv, true, false),      K_COLUMN(sb_hangji, false, true),   K_COLUMN(sb_aizi, true, false),
    K_COLUMN(sb_jizi, true, false),        K_COLUMN(sb_ainv, true, false),     K_COLUMN(sb_jinv, true, false),
    K_COLUMN(sb_zhuizi, true, false),      K_COLUMN(sb_fangxi, false, true),   K_COLUMN(sb_zhixia, false, true),
    K_COLUMN(sb_cebiantitle, false, true), K_COLUMN(sb_sisun1, true, false),   K_COLUMN(s_tiaosun1, true, false),
    K_COLUMN(sb_sisun2, true, false),      K_COLUMN(sb_tiaosun2, true, false), K_COLUMN(sb_dictname, false, true),
    K_COLUMN(sb_hangwen, false, false),    K_COLUMN(sb_sicunsun, true, false), K_COLUMN(sb_yizi, true, false),
    K_COLUMN(sb_mizi, true, false),
};
#undef K_COLUMN
// The order has to match ChildColumn: index 5 is sb_nv3 here and sb_nv[2] there.
const wchar_t* const kChildColumns[12] = {L"sb_zi1", L"sb_nv1", L"sb_zi2", L"sb_nv2", L"sb_zi3", L"sb_nv3",
                                          L"sb_zi4", L"sb_nv4", L"sb_zi5", L"sb_nv5", L"sb_zi6", L"sb_nv6"};

KString& ChildColumn(PersonRecord& r, int i) { return i % 2 == 0 ? r.sb_zi[i / 2] : r.sb_nv[i / 2]; }

// A reader of a file's archive that never reads past its end.
class BoundedArchive {
public:
    // Keeps pointers into the caller's bytes without copying them, so the buffer must outlive the
    // reader.
    BoundedArchive(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}
    bool AtEnd() const { return m_p == m_end; }
    bool Dword(std::uint32_t& v) {
        if (Remaining() < 4) return false;
        // Little-endian. The top byte is widened to unsigned before its shift, as shifting it as
        // an int could reach the sign bit.
        v = static_cast<std::uint32_t>(m_p[0] | (m_p[1] << 8) | (m_p[2] << 16)) |
            (static_cast<std::uint32_t>(m_p[3]) << 24);
        m_p += 4;
        return true;
    }
    // Reads the mark FF FE FF, a length in characters and the UTF-16 units, low byte first. On
    // false out is untouched, but the position may have moved, so the caller has to give up rather
    // than try again.
    bool Text(std::wstring& out) {
        std::uint32_t mark = 0;
        if (Remaining() < 3 || m_p[0] != 0xFF || m_p[1] != 0xFE || m_p[2] != 0xFF) return false;
        m_p += 3;
        if (Remaining() < 1) return false;
        // Lengths up to 254 fit in this byte; FF announces a 16-bit length, and FFFF there a
        // 32-bit one. Four characters are stored as 04, three hundred as FF 2C 01.
        std::uint64_t length = *m_p++;
        if (length == 0xFF) {
            if (Remaining() < 2) return false;
            length = static_cast<std::uint64_t>(m_p[0] | (m_p[1] << 8));
            m_p += 2;
            if (length == 0xFFFF) {
                if (!Dword(mark)) return false;
                length = mark;
            }
        }
        // Checked against what remains before anything is made of it.
        if (length * 2 > Remaining()) return false;
        out.resize(static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<wchar_t>(m_p[2 * i] | (m_p[2 * i + 1] << 8));
        m_p += 2 * length;
        return true;
    }

private:
    std::uint64_t Remaining() const { return static_cast<std::uint64_t>(m_end - m_p); }
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

std::wstring Lowered(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

}  // namespace

std::vector<CorrectionPair> ReadCorrectionPairs(KDatabase& db) {
    std::vector<CorrectionPair> pairs;
    // Pairs act one after the other on the same text, so the order of the ids decides the result.
    BoundQuery q(db, L"SELECT error, right FROM [cortbl] ORDER BY id");
    while (q.Next()) pairs.push_back({q.Text(0), q.Text(1)});
    return pairs;
}

CorrectionRefusal CheckCorrectionPair(const std::wstring& error, std::wstring& right) {
    // The cast gives both entries the same pointer type, which the braced list needs.
    for (const std::wstring* word : {&error, static_cast<const std::wstring*>(&right)})
        for (wchar_t c : *word)
            if (IsKeywordCharacter(c)) return CorrectionRefusal::kKeyword;
    if (error.empty() || right.find(error) == std::wstring::npos) return CorrectionRefusal::kNone;
    // The protection below separates the characters of the error; a single character has nothing
    // to separate and would still be found in the right word.
    if (CharCount(error) == 1) return CorrectionRefusal::kTooShort;
    // Puts a backslash behind each character of the error, so that the right word no longer
    // contains it: error 王氏 with right word 王氏宗谱 turns the latter into 王\氏\宗谱. A later run over
    // text that holds this form finds nothing to replace.
    std::wstring protectedError;
    for (size_t i = 0; i < error.size(); ++i) {
        protectedError += error[i];
        // No backslash goes between the two halves of a surrogate pair, as that would break the
        // character.
        const bool pairStart = error[i] >= 0xD800 && error[i] <= 0xDBFF && i + 1 < error.size();
        if (!pairStart) protectedError += L'\\';
    }
    while (right.find(error) != std::wstring::npos) ReplaceEvery(right, error, protectedError);
    return CorrectionRefusal::kNone;
}

const wchar_t* CorrectionRefusalText(CorrectionRefusal refusal) {
    switch (refusal) {
    case CorrectionRefusal::kKeyword:
        return L"禁止自动更正系统关键字！";
    case CorrectionRefusal::kTooShort:
        return L"输入的“错误字词”太短，并且出现在了“正确字词”中，造成循环纠错。";
    case CorrectionRefusal::kNone:
        break;
    }
    return L"";
}

std::wstring CorrectStoredText(const std::wstring& text, const std::vector<CorrectionPair>& pairs, bool nameColumn) {
    // Also spares the hiding and restoring when there is nothing to do.
    if (text.empty() || pairs.empty()) return text;
    std::vector<std::wstring> tokens;
    std::wstring hidden = HideTokens(text, tokens);
    // A later pair sees the result of the earlier ones: 甲 to 乙 followed by 乙 to 丙 turns 甲 into 丙.
    for (const CorrectionPair& p : pairs) {
        if (p.error.empty()) continue;  // an empty word would match everywhere
        if (nameColumn) {
            // Names are stored without the protecting backslashes, so repeated runs are held off
            // by ReplaceOutsideRight instead.
            std::wstring plain = p.right;
            RemoveAllOf(plain, L'\\');
            ReplaceOutsideRight(hidden, p.error, plain);
        } else {
            ReplaceEvery(hidden, p.error, p.right);
        }
    }
    // Only after the last pair, so that no pair sees the text of a mark.
    return ShowTokens(hidden, tokens);
}

// Returns the number of records changed, or -1 on failure. A cancel only ends the loop: the
// records corrected up to then are still committed and counted.
int ApplyCorrectionsToRecords(const LinkingContext& context, const std::vector<CorrectionPair>& pairs,
                              KProgressDlg* progress) {
    KDatabase& db = *context.db;
    KTransaction unit(db);
    if (!unit.IsOpen()) return -1;
    const bool core = context.familyTreeMode;
    // Numbers the parameters while the list is built. With all columns the table takes ?1 to ?40,
    // the child columns ?41 to ?52 and the record's id ?53; in the family-tree mode nine columns
    // are used and the id is ?10.
    std::wstring set;
    int bound = 0;
    for (const CorrectedColumn& c : kColumns)
        if (!core || c.core)
            set += (set.empty() ? L"" : L",") + std::wstring(c.name) + L"=?" + std::to_wstring(++bound);
    if (!core)
        for (const wchar_t* c : kChildColumns) set += L"," + std::wstring(c) + L"=?" + std::to_wstring(++bound);
    BoundQuery write(db, L"UPDATE %s SET %s WHERE sb_id=?%d", context.Table().c_str(), set.c_str(), bound + 1);
    PersonReadContext read;
    read.db = &db;
    read.table = context.table;
    // Reading and writing must use the same mode. The family-tree mode reads only the core
    // columns, and writing the others from this record would overwrite them with values never
    // read.
    read.familyTreeMode = core;
    KRecordset rows(&db);
    if (!rows.OpenF(L"SELECT * FROM %s", context.Table().c_str())) return -1;
    int changed = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        if (progress) {
            if (progress->CheckCancel()) break;
            progress->StepIt();
        }
        PersonRecord r;
        ReadPersonFields(rows, &r, read);
        bool any = false;
        // Assigns a field only when its text really changed, and notes that the record needs
        // writing.
        auto correct = [&](KString& field, bool nameColumn) {
            const std::wstring before = Wide(field);
            const std::wstring after = CorrectStoredText(before, pairs, nameColumn);
            if (after != before) {
                field = ToKString(after);
                any = true;
            }
        };
        for (const CorrectedColumn& c : kColumns)
            if (!core || c.core) correct(r.*(c.field), c.nameColumn);
        if (!core)
            for (int i = 0; i < 12; ++i) correct(ChildColumn(r, i), true);
        // Unchanged records cost no UPDATE and are not counted.
        if (!any) continue;
        write.Reset();
        int index = 0;
        // The order and filter of the SET list again. All its columns are bound, not just the
        // changed ones, because the statement is fixed.
        for (const CorrectedColumn& c : kColumns)
            if (!core || c.core) write.Bind(++index, Wide(r.*(c.field)));
        if (!core)
            for (int i = 0; i < 12; ++i) write.Bind(++index, Wide(ChildColumn(r, i)));
        // index now stands at the last text column, so the next number is the id in the WHERE
        // clause.
        write.Bind(index + 1, r.sb_id);
        if (!write.Run()) return -1;  // rolled back whole: nothing written half
        ++changed;
    }
    rows.Close();
    return unit.Commit() ? changed : -1;
}

std::wstring CorrectionFileKey() {
    KString key;
    key.LoadString(IDS_CORRECTION_FILE_KEY);
    return Wide(key);
}

// No count of pairs is stored: they follow the header up to the end of the data, and an empty list
// gives a file with the header alone.
bool WriteCorrectionFile(const std::vector<CorrectionPair>& pairs, const wchar_t* key, KBuffer& out) {
    KArchive archive(1024);
    archive.WriteString(kFileType);
    archive.WriteDword(kCheckValue1);
    archive.WriteDword(kCheckValue2);
    for (const CorrectionPair& p : pairs) {
        archive.WriteString(p.error.c_str());
        archive.WriteString(p.right.c_str());
    }
    return WriteProtectedBlock(archive.GetData(), static_cast<int>(archive.GetLength()), key, out);
}

bool ReadCorrectionFile(const void* bytes, int size, const wchar_t* key, std::vector<CorrectionPair>& pairs) {
    // Cleared before any check, so a false result leaves the caller with an empty list and not
    // with old pairs.
    pairs.clear();
    KBuffer data;
    if (!bytes || size <= 0 || !ReadProtectedBlock(bytes, size, key, data)) return false;
    BoundedArchive archive(data.GetData(), static_cast<std::size_t>(data.GetLength()));
    std::wstring type;
    std::uint32_t check1 = 0, check2 = 0;
    // The order matters: each value is read before it is compared, and the first failure stops the
    // reading.
    if (!archive.Text(type) || type != kFileType || !archive.Dword(check1) || !archive.Dword(check2) ||
        check1 != kCheckValue1 || check2 != kCheckValue2)
        return false;
    // Filled aside and handed over only when the whole file was read, so no partial list gets out.
    std::vector<CorrectionPair> read;
    while (!archive.AtEnd()) {
        CorrectionPair p;
        if (!archive.Text(p.error) || !archive.Text(p.right)) return false;  // ends inside a pair
        read.push_back(std::move(p));
    }
    pairs = std::move(read);
    return true;
}

int ImportCorrectionPairs(KDatabase& db, const std::vector<CorrectionPair>& pairs) {
    std::set<std::wstring> known;
    // Only the error words count, compared without case.
    for (const CorrectionPair& p : ReadCorrectionPairs(db)) known.insert(Lowered(p.error));
    KTransaction unit(db);
    if (!unit.IsOpen()) return -1;
    BoundQuery insert(db, L"INSERT INTO [cortbl](error, right) VALUES(?1, ?2)");
    int added = 0;
    for (const CorrectionPair& p : pairs) {
        // insert tells whether the word is new and records it in the same step, so duplicates
        // within the file are caught too and the first one wins. If the table holds "ab", an "AB"
        // from the file is skipped and the stored right word stays.
        if (p.error.empty() || !known.insert(Lowered(p.error)).second) continue;
        insert.Reset();
        if (!insert.Bind(1, p.error).Bind(2, p.right).Run()) return -1;
        ++added;
    }
    // 0 means that everything was known already, -1 that the import failed.
    return unit.Commit() ? added : -1;
}
