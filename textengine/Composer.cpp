/*
 * Writes a person's record out as text in two forms. ComposeGenealogyText starts with the father
 * phrase, appends the name fields, then takes a copy of sb_text through the body steps and joins
 * it on; CleanUp comes last because the earlier steps leave doubled separators and line marks for
 * it to settle. ComposeEntryHead goes another way and adds labels and backslashes so that the
 * parser can read the text back. The options object carries the state: person must be set and a
 * name order loaded before composing, and the counter for position marks starts anew with each
 * text.
 */
#include "textengine/Composer.h"

#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "framework/KRecordset.h"
#include "settings/LayoutSettings.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/KinshipTerms.h"
#include "textengine/RelationCodes.h"
#include "textengine/TextFormatRules.h"
#include "textengine/detail/ComposerText.h"
#include "textengine/WideText.h"
#include "textengine/NameKindLabels.h"

#include <cwchar>

using namespace composer;

// Keeps a pointer to settings, so the settings object must outlive the options. person is still
// null here and has to be set before anything is composed.
ComposeOptions::ComposeOptions(const LayoutSettings& settings, bool familyTree)
    : layout(&settings), familyTreeMode(familyTree) {
    rankSons = settings.Get(layout::kSonSeniorityWords);
    rankDaughters = settings.Get(layout::kDaughterSeniorityWords);
    nameOrder.fill(-1);
}

// A failed query leaves every slot at -1, which ComposeNameFields skips, so the text then has no
// name fields. With fewer than 26 rows the rest stays -1; rows past the 26th are not read.
void ComposeOptions::LoadNameOrder(KDatabase& db) {
    nameOrder.fill(-1);
    KRecordset rs(&db);
    if (!rs.Open(L"SELECT po_id FROM [MZHHORD] ORDER BY po_order")) return;
    for (size_t i = 0; i < nameOrder.size() && !rs.IsEOF(); ++i, rs.MoveNext()) nameOrder[i] = rs.GetInt(0, -1);
}

void ComposeOptions::SetDefaultNameOrder() {
    static const int kDefault[kNameOrderSize] = {1, 23, 24, 25, 20, 21, 22, 2,  3,  4,  5,  26, 6,
                                                 7, 8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (int i = 0; i < kNameOrderSize; ++i) nameOrder[i] = kDefault[i];
}

int ComposeOptions::StyleCode() const { return layout->Get(layout::kStyleCode); }

std::wstring RemoveRunMarks(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\x01' || text[i] == L'\x02') {
            ++i;  // the code character goes with its mark
            continue;
        }
        out += text[i];
    }
    return out;
}

// ---- the head -------------------------------------------------------------------

namespace {

// Decides by one or two characters: an opening 失, Ｏ, circle, box or blank, or 讳 in second place as
// in 佚讳, counts as no known name. The empty string does too, so ComposeFatherPhrase goes on only
// with a stored name of at least one character.
bool IsUnknownFather(const std::wstring& father) {
    if (father.empty()) return true;
    const wchar_t first = father[0];
    if (first == L'失' || first == L'Ｏ' || first == L'○' || first == L' ' || first == L'\u3000' || first == L'□')
        return true;
    return father.size() >= 2 && father[1] == L'讳';
}

std::wstring DisplayNameOf(const KString& name) {
    KString shown;
    DisplayName(shown, name);
    return Wide(shown);
}

}  // namespace

std::wstring ComposeFatherPhrase(const PersonRecord& person, bool fatherHonorific, bool nameMarks,
                                 const LayoutSettings& settings, bool familyTreeMode) {
    std::wstring father = Wide(person.sb_fu);
    if (familyTreeMode) return father;
    if (IsUnknownFather(father)) return std::wstring();
    // Without a relation code sb_fu already holds the whole phrase, so no term is added. With
    // kZiForZhiZi 德明之子 becomes 德明子.
    if (person.sb_bei == kRelationNone) {
        if (settings.Get(layout::kZiForZhiZi)) {
            ReplaceAllOf(father, L"之子", L"子");
            ReplaceAllOf(father, L"之女", L"女");
        }
        return father;
    }
    std::wstring phrase = DisplayNameOf(person.sb_fu);
    if (fatherHonorific && phrase.back() != L'公') phrase += L'公';
    if (nameMarks) phrase += MarkGroup(kFatherMarkCode, L"fff");
    phrase += RelationTerm(person.sb_bei, KinshipTermOptions::From(settings));
    return phrase;
}

KString& ComposeFatherPhrase(KString& out, const PersonRecord& person, bool fatherHonorific, bool nameMarks,
                             const LayoutSettings& settings, bool familyTreeMode) {
    out = ToKString(ComposeFatherPhrase(person, fatherHonorific, nameMarks, settings, familyTreeMode));
    return out;
}

// ---- the name fields --------------------------------------------------------------

namespace {

// Ties a number of the name order to a field of its own in the record. The kinds that LabelOfKind
// knows are looked up in sb_hui by their label instead.
struct PlainField {
    int kind;
    const wchar_t* label;
    KString PersonRecord::*field;
};
const PlainField kPlainFields[] = {
    {3, L"名", &PersonRecord::sb_min1},     {4, L"又名", &PersonRecord::sb_min2},
    {5, L"亦名", &PersonRecord::sb_min3},   {6, L"字", &PersonRecord::sb_zihao1},
    {7, L"又字", &PersonRecord::sb_zihao2}, {8, L"亦字", &PersonRecord::sb_zihao3},
    {9, L"号", &PersonRecord::sb_hao1},     {10, L"又号", &PersonRecord::sb_hao2},
    {11, L"亦号", &PersonRecord::sb_hao3},
};

// Appends to the caller's text and keeps references to it and to the options, so both must outlive
// the writer. Separators are written in front of a field, and an empty value writes neither
// separator nor label.
class NameFieldWriter {
public:
    NameFieldWriter(const ComposeOptions& o, std::wstring& text) : m_o(o), m_text(text) {
        const LayoutSettings& s = *o.layout;
        m_su = IsSuStyle(o.StyleCode());
        m_sunk = s.Get(layout::kNamesSunkOneChar);
        m_labelRun = o.printLayout && !s.Get(layout::kNameCaptionFont).face.empty();
        m_valueRun = o.printLayout && !s.Get(layout::kNameContentFont).face.empty();
    }

    // The separator of an ordinary field.
    void Separator() {
        // The comma also goes before the first field. If the head is empty it ends up at the start
        // of the text, where CleanUp takes it away.
        if (!m_o.chartText) {
            m_text += L'，';
            return;
        }
        if (m_su || m_o.noHeadBreak) return;
        m_text += L'\n';
        if (m_sunk) m_text += L"\x03\x04";
    }
    // The separator of the 行几 rule: a line break in chart text, no indent mark.
    void PlainSeparator() {
        if (!m_o.chartText)
            m_text += L'，';
        else if (!m_o.noHeadBreak)
            m_text += L'\n';
    }
    void Field(const wchar_t* label, const std::wstring& value) {
        if (value.empty()) return;
        Separator();
        if (m_labelRun)
            m_text += RunOpen(L'd') + label + RunClose(L'd');
        else
            m_text += label;
        if (m_valueRun)
            m_text += RunOpen(L'e') + value + RunClose(L'e');
        else
            m_text += value;
    }
    void ContentOnly(const std::wstring& value) {
        if (value.empty()) return;
        PlainSeparator();
        m_text += value;
    }

private:
    const ComposeOptions& m_o;
    std::wstring& m_text;
    bool m_su = false, m_sunk = false, m_labelRun = false, m_valueRun = false;
};

// Whether the Su style's names treat the person as deceased (suMode 1).
bool SuPersonDeceased(const ComposeOptions& o, const PersonRecord& p) {
    int year = o.currentYear;
    if (year == 0) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        year = now.wYear;
    }
    return DetectDeceased(p.sb_shi, p.sb_text, p.sb_hui, o.layout->Get(layout::kOldestLivingGeneration), year) != 0;
}

}  // namespace

void ComposeNameFields(ComposeOptions* o, std::wstring& text) {
    const PersonRecord& p = *o->person;
    const LayoutSettings& s = *o->layout;
    const bool su = IsSuStyle(o->StyleCode());
    const std::wstring hui = Wide(p.sb_hui);
    NameFieldWriter w(*o, text);
    // In the Su style with deceased detection 讳 and 名 follow from whether the
    // person is deceased: his own name is then his 讳 (a 讳 of sb_hui follows
    // as 又讳) and 名 is sb_min1; a living person has his name as 名, and
    // sb_min1 follows as 还名.
    const bool suNames = su && o->suMode == 1;
    const bool deceased = suNames && SuPersonDeceased(*o, p);
    for (int kind : o->nameOrder) {
        if (kind < 1 || kind > kNameOrderSize) continue;
        // The continue applies to a living person too: for him kind 2 writes nothing, and the
        // general lookup further down is not reached.
        if (suNames && kind == 2) {
            if (deceased) {
                w.Field(L"讳", DisplayNameOf(p.sb_min));
                w.Field(L"又讳", NameKindValue(hui, L"讳"));
            }
            continue;
        }
        if (suNames && kind == 3) {
            if (deceased) {
                w.Field(L"名", Wide(p.sb_min1));
            } else {
                w.Field(L"名", DisplayNameOf(p.sb_min));
                w.Field(L"还名", Wide(p.sb_min1));
            }
            continue;
        }
        if (kind == 1) {
            // sb_hangwen goes in without a line break even in chart text. If it is empty, the next
            // branch falls back on sb_hangji.
            if (su && o->printLayout && s.Get(layout::kSuAutoSeniority) && !p.sb_hangwen.IsEmpty()) {
                if (!o->chartText) text += L'，';
                text += L'行' + Wide(p.sb_hangwen);
            } else if (!p.sb_hangji.IsEmpty()) {
                w.PlainSeparator();
                text += L'行' + Wide(p.sb_hangji);
            }
            continue;
        }
        if ((kind == 13 || kind == 17) && s.Get(layout::kOfficialNameContentOnly)) {
            w.ContentOnly(NameKindValue(hui, name_kinds::LabelOfKind(kind)));
            continue;
        }
        // Kinds with a label here are read from sb_hui; the others fall through to kPlainFields. A
        // kind found in neither place writes nothing.
        if (const wchar_t* label = name_kinds::LabelOfKind(kind)) {
            w.Field(label, NameKindValue(hui, label));
            continue;
        }
        for (const PlainField& f : kPlainFields)
            if (f.kind == kind) w.Field(f.label, Wide(p.*f.field));
    }
}

// ---- the whole text -----------------------------------------------------------------

namespace {

// The body must end in a full stop, judged at its last character other than
// U+3000 and ※.
void EndWithFullStop(std::wstring& t) {
    // Looks past closing blanks and ※ to the last real character: 配李氏，※ and 配李氏※ both become
    // 配李氏。※. A text of blanks and marks alone is left as it is.
    size_t i = t.size();
    while (i > 0 && (t[i - 1] == L'\u3000' || t[i - 1] == L'※')) --i;
    if (i == 0) return;
    const wchar_t last = t[i - 1];
    if (last == L'、' || last == L'，' || last == L'；')
        t[i - 1] = L'。';
    else if (last != L'。' && last != L'！' && last != L'？' && i - 1 != 0)
        t.insert(i, 1, L'。');
}

// A ※ just inside a spouse run moves outside it.
void MoveMarksOutOfSpouseRuns(std::wstring& w) {
    // MarksToBreaks turns ※ into a line break afterwards; left inside the run, the break would
    // fall within the spouse's keyword or name.
    for (wchar_t code : {L'\x04', L'\x05'}) {
        ReplaceAllOf(w, RunOpen(code) + L"※", L"※" + RunOpen(code));
        ReplaceAllOf(w, L"※" + RunClose(code), RunClose(code) + L"※");
    }
}

void MarksToBreaks(std::wstring& w) {
    MoveMarksOutOfSpouseRuns(w);
    ReplaceAllOf(w, L"※", L"\n");
    ReplaceAllOf(w, L"\n\n", L"\n");
}

void CleanUp(std::wstring& w, const ComposeOptions& o) {
    // A tab in first place means that the head was empty. The break or separator that follows it
    // is dropped, so the first field begins right behind the tab.
    if (!w.empty() && w[0] == L'\t') {
        if (o.chartText) {
            if (w.compare(0, 2, L"\t\n") == 0) w.erase(1, 1);
        } else if (w.size() > 1 && (w[1] == L'，' || w[1] == L'。')) {
            w.erase(1, 1);
        }
    }
    // Without a tab an empty head leaves the first separator in front: ，名德明 becomes 名德明.
    if (!w.empty() && IsIn(L"\n、。！，；", w[0])) w.erase(0, 1);
    if (o.chartText) {
        for (wchar_t c : {L'，', L'。', L'、', L'；', L'：'}) RemoveAllOf(w, c);
        MarksToBreaks(w);
        if (!w.empty() && w.back() == L'\u3000') w.pop_back();
        if (o.stripBrackets) {
            RemoveAllOf(w, L'（');
            RemoveAllOf(w, L'）');
        }
    } else {
        // The order counts: the first five pairs push ※ behind the punctuation, so that separators
        // on both sides of it meet and the later pairs can join them. 甲，※，乙 turns into 甲，，※乙 and
        // then into 甲，※乙.
        static const wchar_t* const kPairs[][2] = {
            {L"※，", L"，※"}, {L"※。", L"。※"}, {L"※、", L"、※"}, {L"※；", L"；※"}, {L"※！", L"！※"}, {L"、。", L"。"},
            {L"、，", L"，"}, {L"、；", L"；"}, {L"。、", L"。"}, {L"。，", L"。"}, {L"。；", L"；"}, {L"，、", L"、"},
            {L"，。", L"。"}, {L"，；", L"；"}, {L"；、", L"；"}, {L"；，", L"，"}, {L"；。", L"。"}, {L"；；", L"；"},
            {L"。。", L"。"}, {L"，，", L"，"}, {L"！。", L"！"},
        };
        // Each pair until none is left: a clause deleted between two
        // commas leaves a run of them, which must end as one.
        for (const auto& p : kPairs)
            while (w.find(p[0]) != std::wstring::npos) ReplaceAllOf(w, p[0], p[1]);
        if (!o.keepMarks) {
            // The line break takes the place of the comma here, so this has to run while ※ is
            // still in the text.
            if (IsTraditionalStyle(o.StyleCode())) ReplaceAllOf(w, L"，※", L"※");
            MarksToBreaks(w);
        }
    }
    RemoveAllOf(w, L'\\');
}

}  // namespace

std::wstring ComposeGenealogyText(ComposeOptions& o) {
    const PersonRecord& p = *o.person;
    const LayoutSettings& s = *o.layout;
    const int style = o.StyleCode();
    std::wstring w;
    w.reserve(256 + 2 * static_cast<size_t>(p.sb_text.GetLength()));
    if (o.headRun) w += RunOpen(L'a');
    w += ComposeFatherPhrase(p, o.fatherHonorific, o.nameMarks, s, o.familyTreeMode);
    if (o.headRun) w += RunClose(L'a');
    if (o.tabAfterHead) w += L'\t';
    // Returns before CleanUp, so the head keeps its run marks and its tab.
    if (o.headOnly) return w;
    // The counter is raised before each use, so the first child's mark gets the number after the
    // father's. Setting it here lets one options object compose many persons, each counted from
    // the start.
    o.nextRunCode = kFatherMarkCode;
    ComposeNameFields(&o, w);

    if (!p.sb_text.IsEmpty()) {
        std::wstring t = Wide(p.sb_text);
        ApplyTextFormatRules(t, !o.printLayout);
        if (o.printLayout) {
            if (o.spouseStyle != 0) MarkSpouseClauses(t, o.spouseStyle);
            if (style >= 0 && style <= 3 && o.chartText && !o.noHeadBreak)
                w += L'\n';
            else if (IsSuStyle(style) && s.Get(layout::kSuColumnLayout) == 2 && o.chartText)
                w += L'\u3000';
        }
        if (!o.chartText) {
            // The stop is set while the children are still placeholders. A clause put in before it
            // ends in a comma, and CleanUp then makes 。 of the resulting ，。.
            EndWithFullStop(t);
            w += L'，';
        }
        if (o.dateMode != 0) AnnotateEraDates(t, o.printLayout, o.dateMode, style);
        // Follows the date step, so noteWidth counts the years added in brackets, and goes before
        // the children's clauses, so dates in their notes are not turned into double-row notes.
        if (o.printLayout && IsSuStyle(style) && s.Get(layout::kSuColumnLayout) == 3)
            ComposeSuDateNotes(t, &o.noteWidth);
        if (!o.familyTreeMode) ExpandChildClauses(t, &o);
        // With trimChartEnds a clause can end in a break although the text keeps its punctuation.
        // A stop left alone on the last line goes together with the break before it.
        if (!o.chartText && IsChartStyle(style) && o.trimChartEnds) {
            ReplaceAllOf(t, L"，\n", L"\n");
            if (t.size() >= 2 && t[t.size() - 2] == L'\n' && IsIn(L"。！？", t.back())) t.resize(t.size() - 2);
        }
        w += t;
    } else if (!o.chartText) {
        w += L'。';
    }
    CleanUp(w, o);
    return w;
}

KString& ComposeGenealogyText(KString& out, ComposeOptions* options) {
    out = ToKString(ComposeGenealogyText(*options));
    return out;
}

// ---- the export's entry text ----------------------------------------------------------

namespace {

// A field value as the parser reads it back: every keyword or stop word inside
// it gets the backslash that keeps the field walk from ending the value there
// (the parser removes the backslash again). Without it 号德\行 would come back
// as an empty 行.
std::wstring EscapedFieldValue(std::wstring value) {
    // The search goes on two places after the hit, past the backslash and the keyword's first
    // character, so the same keyword is not found again. In 德行 the hit is at 1; the value becomes
    // 德\行 and from is 3.
    for (int from = 0;;) {
        const int k = FindFieldKeyword(value, nullptr, nullptr, from, nullptr);
        if (k < 0) return value;
        value.insert(static_cast<size_t>(k), 1, L'\\');
        from = k + 2;
    }
}

}  // namespace

void ComposeEntryHead(const PersonRecord& person, KString& out, bool withGeneration, bool familyTreeMode) {
    std::wstring w;
    w.reserve(2048);
    if (withGeneration) w += L"【" + std::to_wstring(static_cast<unsigned>(person.sb_shi)) + L"世】";
    if (!familyTreeMode && !person.sb_dictname.IsEmpty()) w += L'<' + Wide(person.sb_dictname) + L'>';
    w += DisplayNameOf(person.sb_min);
    if (!person.sb_pname.IsEmpty()) w += L'(' + Wide(person.sb_pname) + L')';
    w += L'，';
    // Both values are followed by a comma even when they are empty, so each keeps its place.
    if (familyTreeMode) {
        w += DisplayNameOf(person.sb_fu) + L'，' + Wide(person.sb_dictname) + L'，';
    } else {
        // The 之子 form, marked off from the name where the two would read back otherwise.
        w += FatherAndRelationTerm(DisplayNameOf(person.sb_fu), RelationTerm(person.sb_bei, KinshipTermOptions{}));
    }
    const struct {
        const wchar_t* label;
        const KString* field;
    } names[] = {
        {L"，名", &person.sb_min1},
        {L"，又名", &person.sb_min2},
        {L"，亦名", &person.sb_min3},
    };
    for (const auto& n : names)
        if (!n.field->IsEmpty()) w += n.label + EscapedFieldValue(Wide(*n.field));
    // sb_hui: every group opening becomes "，", the other marks go.
    const std::wstring hui = Wide(person.sb_hui);
    // The literal is split because a hex escape takes in the hex digits after it: written in one
    // piece, \x01d would be the single character U+001D.
    for (size_t at = hui.find(L"\x01"
                              L"d");
         at != std::wstring::npos; at = hui.find(L"\x01"
                                                 L"d",
                                                 at + 2)) {
        const size_t labelEnd = hui.find(
            L"\x02"
            L"d",
            at + 2);
        if (labelEnd == std::wstring::npos) break;
        const std::wstring label = hui.substr(at + 2, labelEnd - at - 2);
        // The value is looked up from this group on, so an earlier group with the same label is
        // not found again.
        w += L'，' + label + EscapedFieldValue(NameKindValue(hui.substr(at), label.c_str()));
    }
    const struct {
        const wchar_t* label;
        const KString* field;
    } more[] = {
        {L"，字", &person.sb_zihao1}, {L"，又字", &person.sb_zihao2}, {L"，亦字", &person.sb_zihao3},
        {L"，号", &person.sb_hao1},   {L"，又号", &person.sb_hao2},   {L"，亦号", &person.sb_hao3},
        {L"，行", &person.sb_hangji},
    };
    for (const auto& n : more)
        if (!n.field->IsEmpty()) w += n.label + EscapedFieldValue(Wide(*n.field));
    // ExpandPlaceholders works in the record it is given, so it gets a copy.
    PersonRecord expanded = person;
    ExpandPlaceholders(expanded);
    if (!expanded.sb_text.IsEmpty()) {
        if (!familyTreeMode) w += L'|';
        w += Wide(expanded.sb_text);
    }
    out = ToKString(w);
}
