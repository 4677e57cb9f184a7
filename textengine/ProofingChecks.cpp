/*
 * Walks the person table and tells a sink which records are incomplete or contradict themselves or
 * their relatives. AnalyseVolume loads the PersonCache and hands its entries one by one to
 * CheckRecord, which runs the separate checks on dates, father, life spans, children and heir
 * sentences. The checks share the members that CheckRecord resets for each person, and they send
 * their findings through Report, which drops codes found in the record's own skip list. The father
 * check comes before the life spans, because it finds the parents' dates that those are measured
 * against. A problem's number is built from a base plus a position or case, so it tells both the
 * kind and the place of the fault.
 */
#include "textengine/ProofingChecks.h"

#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "framework/KProgressDlg.h"
#include "framework/KRecordset.h"
#include "framework/KRegExp.h"
#include "framework/KString.h"
#include "textengine/BoundQuery.h"
#include "textengine/DetailRecords.h"
#include "textengine/EraTable.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/NamePatterns.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"
#include "textengine/RelationCodes.h"
#include "textengine/TextEngineResources.h"
#include "textengine/WideText.h"

#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>

namespace {

// A person with this name is not looked for in his father's lists and his children are not looked
// up, since the name identifies nobody. His dates and heir sentences are still checked.
constexpr const wchar_t* kUnknownName = L"失讳";

// The arguments go through a C variable argument list into the resource's format, so they must be
// plain ints and wchar_t pointers in the order the resource expects. Strings are therefore passed
// with c_str().
std::wstring Text(UINT id, ...) {
    KString format;
    format.LoadString(id);
    va_list args;
    va_start(args, id);
    KString out;
    out.FormatV(format.GetString(), args);
    va_end(args);
    return Wide(out);
}

std::wstring Display(const KString& name) {
    KString out;
    DisplayName(out, name);
    return Wide(out);
}

std::wstring Stripped(const KString& name) {
    KString out;
    StripHonorificSuffix(out, name);
    return Wide(out);
}

// The year markers of the date parser are not years. Differences between years are taken only
// after this test, so a marker never enters the arithmetic.
bool Known(int year) { return year > kYearNone; }

// Empty text never matches, even with a pattern that could match nothing. After a hit the
// expression holds the position, which InferRelationFromFather reads.
bool Matches(KRegExp& re, const KString& text) { return !text.IsEmpty() && re.Search(text.GetString()); }
bool Matches(KRegExp& re, const std::wstring& text) { return !text.empty() && re.Search(text.c_str()); }

// The six lists joined, every "//" made one "/".
std::wstring JoinedList(const KString (&lists)[6]) {
    // Each list brings its own slashes, so "/甲/乙/" and "/丙/" first give "/甲/乙//丙/" and then
    // "/甲/乙/丙/". A pattern with a slash at both ends then works over the whole, and the slashes
    // can be counted to find a place.
    std::wstring joined;
    for (const KString& l : lists) joined += Wide(l);
    ReplaceAllOf(joined, L"//", L"/");
    return joined;
}

// The fields between the leading and the trailing '/', empty ones counted.
std::vector<std::wstring> Fields(const std::wstring& list) {
    std::vector<std::wstring> fields;
    // A list that does not begin with a slash has no such frame and is split by ListNames. In a
    // framed one the closing slash adds no field: "/甲//乙/" gives 甲, an empty field and 乙.
    if (list.size() < 2 || list.front() != L'/') return ListNames(list);
    size_t start = 1;
    while (start < list.size()) {
        size_t slash = list.find(L'/', start);
        if (slash == std::wstring::npos) slash = list.size();
        fields.push_back(list.substr(start, slash - start));
        start = slash + 1;
    }
    return fields;
}

// The name escaped with its last character made optional, as the heir
// question's list pattern wants it.
std::wstring LastCharOptional(const std::wstring& name) {
    const std::vector<std::wstring> chars = NameCharacters(name);
    std::wstring pattern;
    for (size_t i = 0; i < chars.size(); ++i)
        pattern += i + 1 == chars.size() ? OptionalChar(chars[i]) : EscapedName(chars[i]);
    return pattern;
}

// The relation codes of special sons and daughters: the father names them in
// one list of their own.
struct SpecialRelation {
    // The relationCase is added to 1600 or 1700 to make the problem code, and it shares one series
    // of numbers with the cases of HeirRelation.
    int code;
    KString PersonRecord::*list;
    int relationCase;
    UINT message;
};
// Problem codes are compared with those in a record's skip list, so changing a case number here
// would make a stored skip code hide a different problem.
const SpecialRelation kSpecialRelations[] = {
    {97, &PersonRecord::sb_sizi2, 1, IDS_PROOF_NOT_NAMED_SIZI},
    {96, &PersonRecord::sb_tiaozi2, 2, IDS_PROOF_NOT_NAMED_TIAOZI},
    {98, &PersonRecord::sb_yangzi, 3, IDS_PROOF_NOT_NAMED_YANGZI},
    {92, &PersonRecord::sb_sisun2, 4, IDS_PROOF_NOT_NAMED_SISUN},
    {91, &PersonRecord::sb_tiaosun2, 5, IDS_PROOF_NOT_NAMED_TIAOSUN},
    {94, &PersonRecord::sb_aizi, 6, IDS_PROOF_NOT_NAMED_AIZI},
    {90, &PersonRecord::sb_yizi, 7, IDS_PROOF_NOT_NAMED_YIZI},
    {89, &PersonRecord::sb_mizi, 8, IDS_PROOF_NOT_NAMED_MIZI},
    {93, &PersonRecord::sb_zhuizi, 9, IDS_PROOF_NOT_NAMED_ZHUIZI},
    {95, &PersonRecord::sb_jizi, 10, IDS_PROOF_NOT_NAMED_JIZI},
    {197, &PersonRecord::sb_sinv, 12, IDS_PROOF_NOT_NAMED_SINV},
    {196, &PersonRecord::sb_tiaonv, 13, IDS_PROOF_NOT_NAMED_TIAONV},
    {198, &PersonRecord::sb_yangnv, 14, IDS_PROOF_NOT_NAMED_YANGNV},
    {194, &PersonRecord::sb_ainv, 15, IDS_PROOF_NOT_NAMED_AINV},
    {195, &PersonRecord::sb_jinv, 16, IDS_PROOF_NOT_NAMED_JINV},
};
// Ordinary sons and daughters take the two numbers the table above leaves free, 11 and 17.
constexpr int kSonsCase = 11;
constexpr int kDaughtersCase = 17;

// Heirs named by an heir sentence: the father's text must name them, and the
// list of their kind must hold them.
struct HeirRelation {
    // Both ends of the code range are included. The three case numbers tell apart a name absent
    // from the father's text, one found in the list of the other kind, and one in the text but in
    // neither list.
    int low, high;
    KString PersonRecord::*named;
    KString PersonRecord::*wrong;  // the list of the other kind, null when none
    int notInText, wrongList, inNeither;
    UINT message, wrongMessage;
};
// A code of 2005 falls into the row from 2000 to 2099 and so uses the cases 21, 22 and 23.
// ReportRelationMismatch picks its proposal text by the limits 23 and 29, so the rows must keep
// this order of numbers.
const HeirRelation kHeirRelations[] = {
    {1000, 1000, &PersonRecord::sb_sizi1, &PersonRecord::sb_tiaozi1, 18, 19, 20, IDS_PROOF_NO_SIZI_SENTENCE,
     IDS_PROOF_SIZI_WRITTEN_AS_TIAO},
    {2000, 2099, &PersonRecord::sb_tiaozi1, &PersonRecord::sb_sizi1, 21, 22, 23, IDS_PROOF_NO_TIAOZI_SENTENCE,
     IDS_PROOF_TIAOZI_WRITTEN_AS_SI},
    {3000, 3000, &PersonRecord::sb_sisun1, &PersonRecord::s_tiaosun1, 24, 25, 26, IDS_PROOF_NO_SISUN_SENTENCE,
     IDS_PROOF_SISUN_WRITTEN_AS_TIAO},
    {4000, 4099, &PersonRecord::s_tiaosun1, &PersonRecord::sb_sisun1, 27, 28, 29, IDS_PROOF_NO_TIAOSUN_SENTENCE,
     IDS_PROOF_TIAOSUN_WRITTEN_AS_SI},
    {5000, 5000, &PersonRecord::sb_sicunsun, nullptr, 30, 0, 31, IDS_PROOF_NO_SICUNSUN_SENTENCE, 0},
};

const HeirRelation* HeirRelationOf(int code) {
    for (const HeirRelation& h : kHeirRelations)
        if (code >= h.low && code <= h.high) return &h;
    return nullptr;
}

const SpecialRelation* SpecialRelationOf(int code) {
    for (const SpecialRelation& s : kSpecialRelations)
        if (s.code == code) return &s;
    return nullptr;
}

// The gap from 89 to 98 belongs to the special sons and the gap from 194 to 198 to the special
// daughters. With these two tests and both tables, a code from 200 to 999 or below zero fits
// nowhere and is reported as invalid.
bool IsOrdinarySonCode(int code) { return (code >= 0 && code <= 88) || code == 99 || code >= 20000; }
bool IsOrdinaryDaughterCode(int code) { return (code >= 100 && code <= 193) || code == 199; }

// The children's lists a record keeps, each with the base of its codes and
// the word of its message.
struct ListedChildren {
    // The problem code of a missing child is the base plus its place in the list, counted from 1.
    KString PersonRecord::*list;
    int base;
    const wchar_t* word;
};
// The bases lie 20 apart at the closest, so codes stay distinct for lists of up to 20 names: the
// second name in sb_sizi2 is 1402.
const ListedChildren kListedChildren[] = {
    {&PersonRecord::sb_tiaozi2, 1200, L"祧子"}, {&PersonRecord::sb_tiaozi1, 1300, L"祧子"},
    {&PersonRecord::sb_sizi2, 1400, L"嗣子"},   {&PersonRecord::sb_sizi1, 1500, L"嗣子"},
    {&PersonRecord::sb_sisun1, 1220, L"嗣孙"},  {&PersonRecord::s_tiaosun1, 1240, L"承祧孙"},
    {&PersonRecord::sb_sisun2, 1260, L"嗣孙"},  {&PersonRecord::sb_tiaosun2, 1280, L"承祧孙"},
    {&PersonRecord::sb_sinv, 1320, L"嗣女"},    {&PersonRecord::sb_tiaonv, 1340, L"承祧女"},
    {&PersonRecord::sb_yangzi, 1360, L"养子"},  {&PersonRecord::sb_yangnv, 1380, L"养女"},
    {&PersonRecord::sb_aizi, 1420, L"爱子"},    {&PersonRecord::sb_yizi, 1440, L"义子"},
    {&PersonRecord::sb_mizi, 1460, L"螟蛉子"},  {&PersonRecord::sb_jizi, 1480, L"继子"},
    {&PersonRecord::sb_ainv, 1520, L"爱女"},    {&PersonRecord::sb_jinv, 1540, L"继女"},
    {&PersonRecord::sb_zhuizi, 1560, L"赘子"},  {&PersonRecord::sb_sicunsun, 1580, L"嗣曾孙"},
};

}  // namespace

const wchar_t* ProblemGroupCaption(int group) {
    // The captions are found by position and must stand in the order of the problem group
    // constants. A group outside the range gives an empty caption.
    static const wchar_t* const kCaptions[kProblemGroupCount] = {
        L"资料缺失",
        L"父辈的名下没有说明有此人",
        L"嗣、祧混淆",
        L"无法从其嗣(祧)父的谱文中找到其生父",
        L"年龄太小，应该没有结婚生子",
        L"年龄较大，超过 150 岁",
        L"夫妇年龄差距较大，超过 20 岁",
        L"生殁日期有冲突",
        L"出生日期与配偶有冲突",
        L"出生日期与父母有冲突",
        L"日期格式不正确",
        L"干支不正确",
        L"未输入干支",
        L"历史上该年号被多次使用，请确认朝代",
    };
    return group >= 0 && group < kProblemGroupCount ? kCaptions[group] : L"";
}

// The list is stored as pairs of bytes, the low byte first: 0x29 0x0A is 0x0A29, or 2601. A null
// pointer gives an empty list, and a single byte left at the end is ignored.
std::vector<std::uint16_t> SkipListOf(const void* bytes, int count) {
    std::vector<std::uint16_t> codes;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    if (!b) return codes;
    for (int i = 0; i + 1 < count; i += 2) codes.push_back(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)));
    return codes;
}

bool AppendSkipCode(KBuffer& blob, std::uint16_t code) {
    // The bytes are split by hand, so the stored order is the one SkipListOf reads, whatever the
    // byte order of the machine.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
    return blob.Append(bytes, 2);
}

std::wstring BuildChildNamePattern(const std::wstring& storedName, bool daughter) {
    // The slashes at both ends keep a name from matching inside a longer one. A last letter G or Z
    // of the stored name may be absent in the father's list, so 甲乙G is also found as "/甲乙/". Notes
    // in full-width brackets may follow, and for a daughter also 适, 盟 or 嫁 with the words after
    // it.
    std::wstring pattern = L"/" + EscapedName(storedName);
    if (!storedName.empty() && (storedName.back() == L'G' || storedName.back() == L'Z')) pattern += L"*";
    pattern += L"(（.*）)*";
    if (daughter) pattern += L"((适|盟|嫁).*)*(（.*）)*";
    return pattern + L"/";
}

ProofingChecks::ProofingChecks(const LinkingContext& context, ProblemSink& sink, const ProofingOptions& options)
    : m_context(context), m_sink(sink), m_options(options), m_table(context.Table()) {}

// True means that the sink took the row. A skipped code gives false, and CheckLifeSpans relies on
// this: a problem the user has skipped does not suppress the comparisons that a reported one
// would. The checked text and the detail id are taken from members, so the caller must set them
// first.
bool ProofingChecks::Report(int group, int code, const std::wstring& message, int proposedRelation) {
    const auto c = static_cast<std::uint16_t>(code);
    if (m_skip)
        for (std::uint16_t skipped : *m_skip)
            if (skipped == c) return false;
    ProblemRow row;
    row.checkedText = m_checkedText;
    row.proposedRelation = proposedRelation;
    row.person = m_entry->record.sb_id;
    row.father = m_entry->record.sb_fuid;
    row.detail = m_detailId;
    row.volume = VolumeOfRecord();
    row.code = c;
    return m_sink.AddProblem(group, row, message);
}

int ProofingChecks::VolumeOfRecord() {
    // The volume is looked up only when a first problem is reported and then kept for the rest of
    // the record, so a record without problems costs no query. A lineage that is not found gives
    // volume 0.
    if (!m_volumeRead) {
        m_volumeRead = true;
        const PersonRecord& r = m_entry->record;
        const int lineage = m_context.UsesOldLineageColumn() ? r.sb_yxid : r.sb_sxid;
        BoundQuery q(*m_context.db, L"SELECT sx_book FROM %s WHERE sx_id=?1", m_context.LineageTable());
        q.Bind(1, lineage);
        m_volume = QueryIntOr(q, 0);
    }
    return m_volume;
}

// False stands for both a failed query and a missing row, and then the output is untouched.
// Placeholders are expanded after reading, so the searches in lists and text work on the expanded
// form.
bool ProofingChecks::ReadExpanded(int id, PersonRecord& out) {
    KRecordset rs(m_context.db);
    if (!rs.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", m_table.c_str(), id) || rs.IsEOF()) return false;
    PersonReadContext read;
    read.db = m_context.db;
    read.table = m_context.table;
    read.familyTreeMode = m_context.familyTreeMode;
    out.Reset();
    ReadPersonFields(rs, &out, read);
    ExpandPlaceholders(out);
    return true;
}

// The entry and the skip list are only borrowed: the pointers to them are valid during this call
// and are cleared at its end. The detail id, the volume and the checked text are reset here, or
// the rows of this person would carry values of the one before.
void ProofingChecks::CheckRecord(const PersonCacheEntry& entry, const std::vector<std::uint16_t>& skipList) {
    m_entry = &entry;
    m_skip = &skipList;
    m_detailId = -1;
    m_volumeRead = false;
    m_checkedText.clear();
    const PersonRecord& r = entry.record;
    const bool unknownName = r.sb_min == kUnknownName;

    // The eras are checked before the father's records are walked. Once that walk has followed a
    // detail link, later rows of this person carry the id of the detail record too.
    CheckDateEras();
    std::optional<ParentDates> parents;
    if (!m_context.familyTreeMode && !unknownName) parents = CheckFatherRelation();
    CheckLifeSpans(parents);
    if (!m_context.familyTreeMode) {
        if (!IsDaughterCode(r.sb_bei) && !unknownName) CheckChildRecords();
        CheckHeirSentences();
    }
    m_entry = nullptr;
    m_skip = nullptr;
}

void ProofingChecks::CheckDateEras() {
    const std::wstring message = Text(IDS_PROOF_ERA_AMBIGUOUS);
    // The date text goes into the row only while the report is made and is cleared again, so that
    // it does not cling to problems that have no date. The place of the spouse is added to the
    // base: an ambiguous death date of the second spouse is 2402.
    auto flag = [&](int ambiguous, const std::wstring& text, int code) {
        if (!ambiguous) return;
        m_checkedText = text;
        Report(kProblemEraAmbiguous, code, message);
        m_checkedText.clear();
    };
    const LifeDates& own = m_entry->dates;
    flag(own.birthAmbiguous, own.birthText, 3);
    flag(own.deathAmbiguous, own.deathText, 4);
    for (size_t s = 0; s < m_entry->spouses.size(); ++s) {
        flag(m_entry->spouses[s].birthAmbiguous, m_entry->spouses[s].birthText, 2301 + static_cast<int>(s));
        flag(m_entry->spouses[s].deathAmbiguous, m_entry->spouses[s].deathText, 2401 + static_cast<int>(s));
    }
}

// Looks for the person in his father's record and, while that is a summary entry, in the record
// its sb_detail leads to. The dates of the parents come back only when the name was found and the
// relation allows a comparison of ages; otherwise the result is empty and CheckLifeSpans leaves
// the parents out.
std::optional<ProofingChecks::ParentDates> ProofingChecks::CheckFatherRelation() {
    const PersonRecord& r = m_entry->record;
    if (r.sb_fuid == -1) return std::nullopt;
    PersonRecord holder;
    if (!ReadExpanded(r.sb_fuid, holder)) {
        Report(kProblemMissingRecord, 1, Text(IDS_PROOF_FATHER_MISSING, Display(r.sb_fu).c_str()));
        return std::nullopt;
    }
    if (holder.sb_min == kUnknownName) return std::nullopt;

    const int code = r.sb_bei;
    // The pattern takes the stored name with its suffix letter, while the search in the running
    // text below takes the display name.
    const std::wstring pattern = BuildChildNamePattern(Wide(r.sb_min), IsDaughterCode(code));
    KRegExp re(pattern.c_str());
    const HeirRelation* heir = HeirRelationOf(code);
    const SpecialRelation* special = SpecialRelationOf(code);
    if (!heir && !special && !IsOrdinarySonCode(code) && !IsOrdinaryDaughterCode(code)) {
        Report(kProblemNotNamedByFather, 2, Text(IDS_PROOF_RELATION_INVALID));
        return std::nullopt;
    }
    const std::wstring displayName = Display(r.sb_min);
    // The father's own id is entered at once, so a chain of detail links that returns to him ends
    // the walk.
    std::set<int> visited = {holder.sb_id};
    for (;;) {
        int relationCase = 0;
        UINT message = 0;
        bool found = false;
        if (heir) {
            // The text is asked before the lists. A summary entry that does not name the heir is
            // passed over in silence, because the detail record may still do so. A name in the
            // text but missing from the right list is reported even for a summary entry, and the
            // walk goes on.
            if (Wide(holder.sb_text).find(displayName) == std::wstring::npos) {
                if (holder.sb_bx == 0) {
                    relationCase = heir->notInText;
                    message = heir->message;
                }
            } else if (Matches(re, holder.*(heir->named))) {
                found = true;
            } else if (heir->wrong && Matches(re, holder.*(heir->wrong))) {
                relationCase = heir->wrongList;
                message = heir->wrongMessage;
            } else {
                relationCase = heir->inNeither;
                message = heir->message;
            }
        } else {
            if (special) {
                found = Matches(re, holder.*(special->list));
            } else {
                const bool sons = IsOrdinarySonCode(code);
                for (int i = 0; i < 6 && !found; ++i) found = Matches(re, sons ? holder.sb_zi[i] : holder.sb_nv[5 - i]);
            }
            // Only a record with sb_bx 0 has to name the child. A summary entry without him leaves
            // the case at 0, so nothing is reported and the link is followed.
            if (!found && holder.sb_bx == 0) {
                relationCase = special ? special->relationCase : IsOrdinarySonCode(code) ? kSonsCase : kDaughtersCase;
                message = special                   ? special->message
                          : IsOrdinarySonCode(code) ? IDS_PROOF_NOT_NAMED_SON
                                                    : IDS_PROOF_NOT_NAMED_DAUGHTER;
            }
        }
        if (found) {
            // These heirs were born to another man, so the ages are judged by the dates of the
            // birth father and not by those of the record that names them. Without a birth father
            // there is nothing to compare.
            if (code == kRelationSiziHeir || (code >= 2000 && code <= 2099)) {
                const int birthFather = FindDetailedFather(m_context, r.sb_id);
                if (birthFather == -1) return std::nullopt;
                if (const PersonCacheEntry* e = PersonCache::Find(birthFather))
                    return ParentDates{e->dates, e->spouses};
                PersonRecord father;
                if (!ReadExpanded(birthFather, father)) return std::nullopt;
                return DatesOf(father);
            }
            if (special || heir) {
                if (code != kRelationSicunsunHeir) return std::nullopt;
            }
            // The record that named the child may be a detail record reached by a link, and its
            // dates are the ones that count.
            return DatesOf(holder);
        }
        if (relationCase != 0) ReportRelationMismatch(relationCase, message, holder, pattern);
        if (holder.sb_bx == 0 || !FollowDetailLink(holder, visited)) return std::nullopt;
    }
}

std::optional<ProofingChecks::ParentDates> ProofingChecks::DatesOf(const PersonRecord& holder) {
    // The cache already holds the extracted dates. Only a record outside it has its text analysed
    // here.
    if (const PersonCacheEntry* e = PersonCache::Find(holder.sb_id)) return ParentDates{e->dates, e->spouses};
    ParentDates dates;
    ExtractPersonFields(holder.sb_text, dates.father, &dates.spouses, true);
    return dates;
}

// Replaces the holder by its detail record and notes the id for later rows. False ends the walk:
// there is no link, the link was already followed, or its target cannot be read.
bool ProofingChecks::FollowDetailLink(PersonRecord& holder, std::set<int>& visited) {
    if (holder.sb_detail == -1) return false;
    if (!visited.insert(holder.sb_detail).second) return false;
    PersonRecord detail;
    if (!ReadExpanded(holder.sb_detail, detail)) {
        // ReadExpanded does not tell a missing row from a failed query, so the row is counted.
        // Only a count of exactly 0 proves the link dead; a failed count gives -1 and leaves the
        // data alone.
        BoundQuery exists(*m_context.db, L"SELECT COUNT(*) FROM %s WHERE sb_id=?1", m_table.c_str());
        exists.Bind(1, holder.sb_detail);
        if (QueryIntOr(exists, -1) == 0) {
            // A dead link is removed from the table during the check, and an sb_bx of 2 falls back
            // to 1. Other values of sb_bx stay as they are.
            BoundQuery repair(
                *m_context.db,
                L"UPDATE %s SET sb_detail=-1, sb_bx=CASE WHEN sb_bx=2 THEN 1 ELSE sb_bx END WHERE sb_id=?1",
                m_table.c_str());
            repair.Bind(1, holder.sb_id);
            (void)repair.Run();
        }
        return false;
    }
    m_detailId = detail.sb_id;
    holder = detail;
    return true;
}

void ProofingChecks::ReportRelationMismatch(int relationCase, unsigned message, const PersonRecord& holder,
                                            const std::wstring& pattern) {
    const PersonRecord& r = m_entry->record;
    // If another list of the father names the person, the row proposes that list's code under 1700
    // plus the case; otherwise it only states the fault under 1600 plus the case. An ordinary son
    // found only in sb_yangzi gives 1711 with the proposal 98.
    const int proposed = InferRelationFromFather(holder, r.sb_bei, pattern);
    if (proposed == -1) {
        Report(kProblemNotNamedByFather, 1600 + relationCase,
               Text(message, Display(r.sb_fu).c_str(), Stripped(r.sb_min).c_str()));
        return;
    }
    const UINT fix = relationCase <= 23   ? IDS_PROOF_FIX_FATHER_SON
                     : relationCase <= 29 ? IDS_PROOF_FIX_GRANDFATHER
                                          : IDS_PROOF_FIX_GREAT_GRANDFATHER;
    Report(kProblemNotNamedByFather, 1700 + relationCase, Text(fix), proposed);
}

// The lists are tried in a fixed order and the first match wins, so the order decides the proposal
// when a name stands in several lists. A result of -1 means that no list tried here gave one.
int ProofingChecks::InferRelationFromFather(const PersonRecord& f, int own, const std::wstring& pattern) {
    KRegExp re(pattern.c_str());
    struct Listed {
        const KString* list;
        int code;
    };
    auto firstOf = [&](std::initializer_list<Listed> lists) {
        // The person's present code is passed over, since proposing it again would change nothing.
        for (const Listed& l : lists)
            if (l.code != own && Matches(re, *l.list)) return l.code;
        return -1;
    };
    // The place of the match in the joined list: the first of several is 1,
    // an only one 0.
    auto placeIn = [&](const KString(&lists)[6]) {
        const std::wstring joined = JoinedList(lists);
        if (!Matches(re, joined)) return -1;
        // In "/甲/乙/丙/" the match for 乙 begins at the second slash, so one slash lies before it;
        // with four slashes in all, 1 is added and the place is 2. In "/甲/" there are only two
        // slashes, nothing is added and the place is 0. From three slashes on, that is from two
        // children, counting starts at 1.
        int before = 0;
        int all = 0;
        for (int i = 0; i < static_cast<int>(joined.size()); ++i)
            if (joined[i] == L'/') {
                ++all;
                if (i < re.matchStart) ++before;
            }
        return before + (all + 1 > 3 ? 1 : 0);
    };
    int code = firstOf({{&f.sb_sizi2, 97},
                        {&f.sb_tiaozi2, 96},
                        {&f.sb_yangzi, 98},
                        {&f.sb_aizi, 94},
                        {&f.sb_yizi, 90},
                        {&f.sb_mizi, 89},
                        {&f.sb_zhuizi, 93},
                        {&f.sb_jizi, 95}});
    if (code != -1) return code;
    // The lists of ordinary sons are asked only when the present code is outside 0 to 99 and below
    // 20000. The place found is itself the relation code.
    if (own < 0 || (own >= 100 && own <= 19999)) {
        code = placeIn(f.sb_zi);
        if (code != -1) return code;
    }
    code = firstOf({{&f.sb_sinv, 197}, {&f.sb_tiaonv, 196}, {&f.sb_yangnv, 198}, {&f.sb_ainv, 194}, {&f.sb_jinv, 195}});
    if (code != -1) return code;
    if (!IsDaughterCode(own)) {
        code = placeIn(f.sb_nv);
        // Daughters count from 100: an only daughter is 100, the second of several is 102.
        if (code != -1) return 100 + code;
    }
    if (own != 1000 && Matches(re, f.sb_sizi1)) return 1000;
    // A match proposes the lowest code of the range, without a place. Somebody who already has a
    // code from 2000 to 2099 gets no such proposal.
    if (!(own >= 2000 && own <= 2099) && Matches(re, f.sb_tiaozi1)) return 2000;
    if (Matches(re, f.sb_sisun1)) return 3000;
    if (Matches(re, f.sb_sicunsun)) return 5000;
    if (Matches(re, f.s_tiaosun1)) return 4000;
    if (Matches(re, f.sb_sisun2)) return 92;
    if (Matches(re, f.sb_tiaosun2)) return 91;
    return -1;
}

void ProofingChecks::CheckLifeSpans(const std::optional<ParentDates>& parents) {
    const PersonRecord& r = m_entry->record;
    const LifeDates& own = m_entry->dates;
    const std::wstring name = Display(r.sb_min);
    // JudgeDateText gives offsets from 1 to 12, so birth faults stay below the death faults that
    // start from 2550.
    if (!own.birthText.empty()) CheckDateText(own.birthText, own.birthYear, 2500);
    if (!own.deathText.empty()) CheckDateText(own.deathText, own.deathYear, 2550);

    // A reported fault in the person's own span means one of his years is doubtful. The
    // comparisons with spouses and parents are then left out, as they would only repeat the same
    // error in other words.
    bool ownSpanRow = false;
    if (Known(own.birthYear) && Known(own.deathYear)) {
        const int age = own.deathYear - own.birthYear;
        if (age < 0) {
            ownSpanRow = Report(kProblemLifeSpan, 5, Text(IDS_PROOF_DEATH_BEFORE_BIRTH, name.c_str()));
        } else {
            // An early death is a contradiction only when the first list of sons or of daughters
            // is filled.
            if (age < 14 && (!r.sb_zi[0].IsEmpty() || !r.sb_nv[0].IsEmpty()))
                ownSpanRow = Report(kProblemTooYoung, 6, Text(IDS_PROOF_DIED_BEFORE_CHILDREN, name.c_str(), age));
            if (age > 150) ownSpanRow = Report(kProblemTooOld, 7, Text(IDS_PROOF_TOO_OLD, name.c_str(), age));
        }
    }

    for (size_t i = 0; i < m_entry->spouses.size(); ++i) {
        const LifeDates& sp = m_entry->spouses[i];
        // Each spouse has a block of 100 codes: birth text faults from the base, span and couple
        // faults at 40 to 45, death text faults from 50. A death before birth of the second spouse
        // is 2740.
        const int base = 2600 + 100 * static_cast<int>(i);
        if (!sp.birthText.empty()) CheckDateText(sp.birthText, sp.birthYear, base);
        if (!sp.deathText.empty()) CheckDateText(sp.deathText, sp.deathYear, base + 50);
        bool spouseRow = false;
        if (Known(sp.birthYear) && Known(sp.deathYear)) {
            const int age = sp.deathYear - sp.birthYear;
            if (age < 0) {
                spouseRow = Report(kProblemLifeSpan, base + 40, Text(IDS_PROOF_WIFE_BORN_DEAD, -age));
            } else {
                if (age < 13) spouseRow = Report(kProblemTooYoung, base + 41, Text(IDS_PROOF_WIFE_DIED_YOUNG, age));
                if (age > 150) spouseRow = Report(kProblemTooOld, base + 42, Text(IDS_PROOF_WIFE_TOO_OLD, age));
            }
        }
        // Leaves out only the comparisons between the couple. The date texts and the own span of
        // the following spouses are still examined.
        if (ownSpanRow || spouseRow) continue;
        if (Known(own.birthYear) && Known(sp.birthYear) && std::abs(own.birthYear - sp.birthYear) > 50)
            Report(kProblemCoupleAgeGap, base + 43,
                   Text(IDS_PROOF_COUPLE_AGE_GAP, std::abs(own.birthYear - sp.birthYear)));
        if (Known(own.deathYear) && Known(sp.birthYear) && sp.birthYear > own.deathYear)
            Report(kProblemSpouseDates, base + 44,
                   Text(IDS_PROOF_WIFE_BORN_AFTER_HUSBAND_DIED, sp.birthYear - own.deathYear));
        if (Known(own.birthYear) && Known(sp.deathYear) && own.birthYear > sp.deathYear)
            Report(kProblemSpouseDates, base + 45,
                   Text(IDS_PROOF_BORN_AFTER_WIFE_DIED, name.c_str(), own.birthYear - sp.deathYear));
    }

    if (ownSpanRow || !parents) return;
    // The father's death may precede the birth by two years, the mother's not.
    struct ParentTests {
        int allowance;
        int deadCode, laterCode, sameCode, ageCode;
        UINT dead, later, same, age;
    };
    const int birth = own.birthYear;
    // Without a birth year of the child nothing is compared. With the father's allowance of 2, a
    // child born in 1803 may have a father who died in 1801, while a death in 1800 is reported as
    // 3 years before. Ages from 14 to 50 pass, both included.
    auto judge = [&](const LifeDates& parent, const ParentTests& t) {
        if (!Known(birth)) return;
        bool deadBefore = false;
        if (Known(parent.deathYear) && parent.deathYear < birth - t.allowance) {
            deadBefore = true;
            Report(kProblemParentDates, t.deadCode, Text(t.dead, name.c_str(), birth - parent.deathYear));
        }
        if (!Known(parent.birthYear)) return;
        const int age = birth - parent.birthYear;
        if (age < 0)
            Report(kProblemParentDates, t.laterCode, Text(t.later, name.c_str(), -age));
        else if (age == 0)
            Report(kProblemParentDates, t.sameCode, Text(t.same, name.c_str()));
        else if (!deadBefore && (age < 14 || age > 50))
            Report(kProblemParentDates, t.ageCode, Text(t.age, name.c_str(), age));
    };
    judge(parents->father, {2, 8, 9, 10, 16, IDS_PROOF_FATHER_DEAD_BEFORE, IDS_PROOF_FATHER_BORN_LATER,
                            IDS_PROOF_BORN_WITH_FATHER, IDS_PROOF_FATHER_AGE});
    // With several spouses the record does not tell which one is the mother, so she is judged only
    // when there is exactly one.
    if (parents->spouses.size() == 1)
        judge(parents->spouses[0], {0, 12, 13, 14, 15, IDS_PROOF_MOTHER_DEAD_BEFORE, IDS_PROOF_MOTHER_BORN_LATER,
                                    IDS_PROOF_BORN_WITH_MOTHER, IDS_PROOF_MOTHER_AGE});
}

// Removes the well-formed parts of a date in turn and judges what is left. From 康熙四十四年乙酉三月初二日子时
// the month, day and hour go first, then 乙酉 is cut out and kept, and 康熙四十四年 remains as the year.
// The first fault ends the test, and its offset tells which step failed.
std::optional<DateTextFault> JudgeDateText(const std::wstring& original, int year, bool requireGanzhi) {
    static KRegExp calendars(L"(公元)|(公历)|(农历)|(岁次)|(（.*）)");
    static KRegExp months(L"[又闰]*([　正元一吉二三四五六七八九十冬腊吉某]|(十一)|(十二))月");
    static KRegExp days(L"[初((一二三)*十)廿卅]*[　一二三四五六七八九十廿吉某]日");
    static KRegExp hours(
        L"([　吉子丑寅卯辰巳午未申酉戌亥某][时時])|(((早[上晨])|([中下]午)|(晚上))*(([一二]*十)|廿)*"
        L"[一二三四五六七八九十][时時])");
    static KRegExp ganzhi(L"[甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥]");

    KString text(original.c_str(), static_cast<int>(original.size()));
    calendars.RemoveAll(text);
    // The messages show the text without calendar words and bracketed notes, but with month, day
    // and hour, so this copy is taken before those are removed.
    const std::wstring shown = Wide(text);
    auto fault = [](int group, int offset, std::wstring message) {
        return std::optional<DateTextFault>(DateTextFault{group, offset, std::move(message)});
    };
    months.RemoveAll(text);
    // Readable months are gone by now, so a 月 that is still there belongs to one the pattern could
    // not read. Day and hour are judged in the same way.
    if (text.FindChar(L'月') >= 0) return fault(kProblemDateFormat, 1, Text(IDS_PROOF_DATE_MONTH, shown.c_str()));
    days.RemoveAll(text);
    if (text.FindChar(L'日') >= 0) return fault(kProblemDateFormat, 2, Text(IDS_PROOF_DATE_DAY, shown.c_str()));
    hours.RemoveAll(text);
    if (text.FindChar(L'时') >= 0 || text.FindChar(L'時') >= 0)
        return fault(kProblemDateFormat, 3, Text(IDS_PROOF_DATE_HOUR, shown.c_str()));

    std::wstring rest = Wide(text);
    std::wstring written;
    int ganzhiAt = -1;
    if (!rest.empty() && ganzhi.Search(rest.c_str())) {
        ganzhiAt = ganzhi.matchStart;
        // The cyclic year is copied before it is cut out, because the cut joins the text on both
        // sides. Its old position serves as the end of the year when no 年 or 岁 follows.
        written = rest.substr(ganzhi.matchStart, ganzhi.matchEnd - ganzhi.matchStart);
        rest.erase(ganzhi.matchStart, ganzhi.matchEnd - ganzhi.matchStart);
    }
    size_t mark = rest.find_first_of(L"年岁");
    if (mark == std::wstring::npos && ganzhiAt >= 0) mark = static_cast<size_t>(ganzhiAt);
    if (rest.empty()) return fault(kProblemDateFormat, 4, Text(IDS_PROOF_DATE_FORMAT, shown.c_str()));
    if (mark == std::wstring::npos) return fault(kProblemDateFormat, 5, Text(IDS_PROOF_DATE_FORMAT, shown.c_str()));
    // The year must close the text. In 康熙四十四年 the mark is the last character; in 康熙乙酉 the mark is
    // where 乙酉 stood, which after the cut is the end of 康熙. Anything after the mark is a fault.
    if (mark + 1 != rest.size() && mark != rest.size())
        return fault(kProblemDateFormat, 6, Text(IDS_PROOF_DATE_FORMAT, shown.c_str()));
    const std::wstring yearPart = rest.substr(0, mark);
    if (yearPart.empty()) return fault(kProblemDateFormat, 7, Text(IDS_PROOF_DATE_FORMAT, shown.c_str()));
    // 某年, 同年 and the like name no year; but a year the date parser did read
    // is known, whatever its era's name holds (同治).
    if (year <= kYearNone && yearPart.find_first_of(L"　吉是同某") != std::wstring::npos && written.empty())
        return std::nullopt;

    // From here the result of the date parser decides. Its markers must be sorted out before
    // GanzhiOfYear, which needs a real year.
    if (year == kYearNone) return fault(kProblemDateFormat, 8, Text(IDS_PROOF_DATE_YEAR, shown.c_str()));
    if (year == kYearVague) return std::nullopt;
    if (year == kYearUnreadable)
        return fault(kProblemDateFormat, 9, Text(IDS_PROOF_DATE_YEAR_CHARACTERS, shown.c_str()));
    if (year == kYearOutOfRange) return fault(kProblemDateFormat, 12, Text(IDS_PROOF_GANZHI_NOT_IN_ERA, shown.c_str()));
    if (year <= kYearNone) return std::nullopt;
    // The year 1705 gives 乙酉, so a date in that year written with 丙戌 is wrong with offset 10. A
    // date without a cyclic year is reported only when the option asks for it.
    const std::wstring right = GanzhiOfYear(year);
    if (!written.empty() && written != right)
        return fault(kProblemGanzhiWrong, 10,
                     Text(IDS_PROOF_GANZHI_WRONG, shown.c_str(), written.c_str(), right.c_str(), year));
    if (written.empty() && requireGanzhi)
        return fault(kProblemGanzhiMissing, 11, Text(IDS_PROOF_GANZHI_MISSING, year, right.c_str()));
    return std::nullopt;
}

// Turns the offset into a code by adding the base of the date: offset 6 in the death date of the
// first spouse is 2656.
void ProofingChecks::CheckDateText(const std::wstring& text, int year, int base) {
    const std::optional<DateTextFault> f = JudgeDateText(text, year, m_options.requireGanzhi);
    if (!f) return;
    m_checkedText = text;
    Report(f->group, base + f->offset, f->message);
    m_checkedText.clear();
}

bool ProofingChecks::HasChildRecord(const std::wstring& name) {
    // A child counts as recorded under the plain name and also with the letter G or Z after it, as
    // long as his sb_fuid is this person.
    BoundQuery q(*m_context.db, L"SELECT COUNT(*) FROM %s WHERE sb_fuid=?1 AND sb_min IN (?2, ?2||'G', ?2||'Z')",
                 m_table.c_str());
    q.Bind(1, m_entry->record.sb_id).Bind(2, name);
    // A failing count reports nothing.
    return QueryIntOr(q, 1) != 0;
}

void ProofingChecks::CheckChildRecords() {
    const PersonRecord& r = m_entry->record;
    // The place in the joined list makes the code, and fields that are passed over still count:
    // the third son is 1003 even if the first two have records.
    const std::vector<std::wstring> sons = Fields(JoinedList(r.sb_zi));
    for (size_t i = 0; i < sons.size(); ++i) {
        const std::wstring& name = sons[i];
        if (name.empty() || name.find(L'（') != std::wstring::npos) continue;
        if (HasChildRecord(name)) continue;
        // A son given away as heir has his record elsewhere. He is not reported when the person's
        // text names him and goes on to 祧 or 嗣, as in 甲出继乙为嗣. The expression is built only after
        // the query found no record.
        KRegExp givenAway(
            (EscapedName(name) + L"((、.*俱)|俱)*((兼*承)|(出*继)|(随父)|(随身)|(过继)).*[祧嗣]").c_str());
        if (Matches(givenAway, m_entry->expandedText)) continue;
        Report(kProblemMissingRecord, 1000 + static_cast<int>(i) + 1,
               Text(IDS_PROOF_CHILD_RECORD_MISSING, L"子", name.c_str()));
    }
    for (const ListedChildren& l : kListedChildren) CheckListedChildren(Wide(r.*(l.list)), l.base, l.word);
}

void ProofingChecks::CheckListedChildren(const std::wstring& list, int base, const wchar_t* word) {
    const std::vector<std::wstring> names = ListNames(list);
    for (size_t i = 0; i < names.size(); ++i) {
        std::wstring name = names[i];
        // Here a bracketed note is cut off and the name before it is looked up, while
        // CheckChildRecords passes over sons with a note. The place in the list still counts for
        // names that are skipped.
        const size_t note = name.find(L'（');
        if (note != std::wstring::npos) name.erase(note);
        if (name.empty() || HasChildRecord(name)) continue;
        Report(kProblemMissingRecord, base + static_cast<int>(i) + 1,
               Text(IDS_PROOF_CHILD_RECORD_MISSING, word, name.c_str()));
    }
}

bool ProofingChecks::BirthFatherTellsOfHeir(const std::wstring& birthFather, const std::wstring& heir,
                                            int relationCode) {
    // The relation word decides in which columns of the birth father the heir must stand. The six
    // columns are joined in the query, so one expression covers them all.
    const wchar_t* lists = nullptr;
    if ((relationCode >= 0 && relationCode <= 99) || relationCode >= 20000)
        lists = L"sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6";
    else if (relationCode >= 100 && relationCode <= 199)
        lists = L"sb_nv1||sb_nv2||sb_nv3||sb_nv4||sb_nv5||sb_nv6";
    else if (relationCode == 1000)
        lists = L"sb_sizi1";
    else if (relationCode >= 2000 && relationCode <= 2099)
        lists = L"sb_tiaozi1";
    // A relation word that names no list of the birth father: nothing to ask.
    if (!lists) return true;
    // The names are bound as values; only the table and the fixed column text above enter the
    // statement itself. The birth father must have the same sb_shi as this person and sb_bx 0, and
    // may be known by any of the name columns listed. The query needs a regexp function on the
    // connection.
    BoundQuery q(*m_context.db,
                 L"SELECT COUNT(*) FROM %s WHERE sb_shi=?1 AND sb_bx=0 AND "
                 L"(sb_min=?2 OR sb_min=?2||'G' OR sb_min=?2||'Z' OR sb_min2=?2 OR sb_min1=?2 OR sb_zihao1=?2 OR "
                 L"sb_hao1=?2) AND regexp(?3, sb_text) AND regexp(?4, %s)",
                 m_table.c_str(), lists);
    // Two things are asked of one record: its text must name this person without his suffix, and
    // its list must hold the heir. The entry may end with a slash or a bracketed note, and the
    // heir's last character may be missing there.
    const std::wstring own = EscapedName(Stripped(m_entry->record.sb_min));
    const std::wstring listed = L"/" + LastCharOptional(heir) + L"[/（]";
    q.Bind(1, static_cast<int>(m_entry->record.sb_shi)).Bind(2, birthFather).Bind(3, own).Bind(4, listed);
    // A failing question counts as no answer.
    return QueryIntOr(q, 0) > 0;
}

// Finds sentences that take an heir from another father, splits them into birth father, relation
// word and heir, and reports the parts that cannot be read as names. A person without entries in
// sb_sizi1 and sb_tiaozi1 is passed over at once.
void ProofingChecks::CheckHeirSentences() {
    const PersonRecord& r = m_entry->record;
    if (r.sb_sizi1.IsEmpty() && r.sb_tiaozi1.IsEmpty()) return;
    static KRegExp clause(
        L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|"
        L"([为承继兼爲][(祧*嗣)祧]曾*孙*))");
    static KRegExp kin(L"(袂[兄弟])|(女*婿)|(外*甥)|(族子)|(本姓侄)|(从子)|(侄)");
    static const std::wstring kSentenceEnds = L"，。（/！“”《》()）※";
    const std::wstring& text = m_entry->expandedText;
    // Counts the relation words over the whole record and is part of the codes: a missing heir
    // name at the third word is 2103. Adding a sentence earlier in the text therefore moves the
    // codes of those after it.
    int k = 0;
    int from = 0;
    while (from < static_cast<int>(text.size()) && clause.Search(text.c_str(), from)) {
        const int start = clause.matchStart;
        const int end = clause.matchEnd;
        // A match right after a backslash is not taken as the start of a clause, and the search
        // goes on behind it.
        if (start >= 2 && text[start - 1] == L'\\') {
            from = start + 2;
            continue;
        }
        // The expression is greedy and can run across the end of a sentence. A match with such a
        // mark inside is dropped and the search resumes behind the mark, which always lies ahead
        // of the old start, so the loop moves on.
        const size_t stop = text.find_first_of(kSentenceEnds, start + 1);
        if (stop != std::wstring::npos && static_cast<int>(stop) < end) {
            from = static_cast<int>(stop) + 2;
            continue;
        }
        from = end + 1;
        // The opening character and the last two are cut off: 立甲某子乙丙为嗣 has 8 characters and leaves
        // the 5 of 甲某子乙丙. A match too short to leave anything is passed over.
        if (end - start - 3 <= 0) continue;
        std::wstring fragment = text.substr(start + 1, end - start - 3);
        if (Matches(kin, fragment)) continue;
        RemoveAllOf(fragment, L'\\');
        KString stripped = ToKString(fragment);
        StripKinshipWords(stripped);
        fragment = Wide(stripped);
        std::wstring birthFather;
        std::wstring heir;
        // Each pass uses up one relation word and the text before it, so the fragment shrinks
        // until no word is found. The birth father is kept between passes: a word at the very
        // start belongs to the father named before.
        while (!fragment.empty()) {
            int index = -1;
            const int at = FindRelationKeyword(fragment.c_str(), &index);
            if (at < 0 || index < 0) break;
            ++k;
            const RelationKeyword& word = RelationKeywordAt(index);
            const std::wstring before = fragment.substr(0, at);
            if (CharCount(before) >= 3)
                Report(kProblemBirthFatherUnknown, 1900 + k, Text(IDS_PROOF_HEIR_FATHER_TOO_LONG, before.c_str()));
            if (at != 0) birthFather = before;
            fragment = fragment.substr(at + std::wcslen(word.word));
            // Three or more characters are too long for one name. With 、 the heir ends there and
            // the rest goes to the next pass; without it no heir can be told, and the rest is
            // searched for a further relation word.
            if (CharCount(fragment) >= 3) {
                const size_t comma = fragment.find(L'、');
                if (comma == std::wstring::npos || CharCount(fragment.substr(0, comma)) >= 3)
                    Report(kProblemBirthFatherUnknown, 2000 + k, Text(IDS_PROOF_HEIR_NAME_TOO_LONG));
                if (comma == std::wstring::npos) {
                    heir.clear();
                } else {
                    heir = fragment.substr(0, comma);
                    fragment = fragment.substr(comma + 1);
                }
            } else {
                heir = fragment;
                fragment.clear();
            }
            if (heir.empty()) Report(kProblemBirthFatherUnknown, 2100 + k, Text(IDS_PROOF_HEIR_NAME_EMPTY));
            // This asks the database once for each relation word, with expressions over whole
            // texts, and so runs only when the option is set.
            if (m_options.checkBirthFatherNotes) {
                std::wstring father = birthFather;
                std::wstring child = heir;
                RemoveAllOf(father, L'/');
                RemoveAllOf(child, L'/');
                if (!BirthFatherTellsOfHeir(father, child, word.code))
                    Report(kProblemBirthFatherUnknown, 2200 + k,
                           Text(IDS_PROOF_BIRTH_FATHER_SILENT, father.c_str(), word.word, child.c_str()));
            }
        }
    }
}

bool AnalyseVolume(const LinkingContext& context, const ProofingOptions& options, ProblemSink& sink,
                   KProgressDlg* progress) {
    PersonReadContext read;
    read.db = context.db;
    read.table = context.table;
    read.familyTreeMode = context.familyTreeMode;
    // The cache is ended on every way out, including a failed load and a cancelled run. The guard
    // stands before the record set and the checks, so it is destroyed after them and the borrowed
    // entries outlive their use.
    struct Hold {
        bool loaded;
        ~Hold() { PersonCache::End(); }
    } hold{PersonCache::Begin(true, read, progress)};
    if (!hold.loaded) return false;
    KRecordset rows(context.db);
    if (!rows.OpenF(L"SELECT sb_id, sb_skiperrors FROM %s", context.Table().c_str())) return false;
    ProofingChecks checks(context, sink, options);
    for (; !rows.IsEOF(); rows.MoveNext()) {
        if (progress) {
            // Cancelling returns false, but the problems already given to the sink are not taken
            // back here.
            if (progress->CheckCancel()) return false;
            progress->StepIt();
        }
        // The checks work on cached entries, so a row without one is passed over and does not make
        // the run fail.
        const PersonCacheEntry* entry = PersonCache::Find(rows.GetInt(0, -1));
        if (!entry) continue;
        int bytes = 0;
        const void* blob = rows.GetBlob(1, bytes);
        // The codes are copied out of the blob before the record set moves on. The temporary list
        // lives until CheckRecord returns, which is as long as its pointer is used.
        checks.CheckRecord(*entry, SkipListOf(blob, bytes));
    }
    return true;
}
