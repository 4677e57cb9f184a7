// The generator of one lineage block: the persons of each generation, father
// by father in print order, turned into entries with their style texts.
#include "book/BookDocument.h"
#include "book/detail/BookQueries.h"
#include "book/detail/BookStyles.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KRegExp.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/KinshipTerms.h"
#include "textengine/PersonRows.h"
#include "textengine/WideText.h"

#include <ctime>

using namespace book;

namespace {

// A placeholder for an heir takes the heir's sb_id plus one of these offsets as its id, so that
// other code can compute the id without looking the placeholder up. Heir 1200 gives 333334533 for
// the grandson title and 666667866 for the great-grandson title. The three ranges stay apart, and
// fit in 32 signed bits, as long as stored ids are below 333333333.
constexpr std::uint32_t kGrandsonHeirOffset = 333333333;
constexpr std::uint32_t kGreatGrandsonHeirOffset = 666666666;

// GenerationText takes a name closing in either letter as a sign of a deceased person. The length
// test comes first because an empty name has no last character.
bool EndsWithMarker(const KString& name) {
    const int n = name.GetLength();
    return n > 0 && (name.GetAt(n - 1) == L'G' || name.GetAt(n - 1) == L'Z');
}

// The entry of the composed text, as a book entry.
BookEntry* TakeEntry(PrintEntry* built) {
    // Takes ownership of the composed entry: its four texts are copied and the entry itself is
    // deleted. Null is passed on as null, and GenerationText answers that by ending the block with
    // false.
    if (!built) return nullptr;
    auto* e = new BookEntry;
    e->heading = built->heading;
    e->displayName = built->displayName;
    e->body = built->body;
    e->chartText = built->chartText;
    delete built;
    return e;
}

// The counter's frequency is fixed while the system runs, so one reading is enough. The value has
// no useful zero point; only the difference of two calls means something, which is how phaseTimes
// uses it.
double Seconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / frequency;
}

// A stored page link: the page in the high 16 bits, the volume in bits 1-15.
void DecodePageLink(std::int32_t stored, int* page, int* volume) {
    // The unsigned cast makes the shift bring in zeros, even for pages from 32768 up. Stored
    // 0x00120007 gives page 18 and volume 3. Bit 0 is dropped here; GenerationText tests it itself
    // as a flag.
    const auto link = static_cast<std::uint32_t>(stored);
    *page = static_cast<int>(link >> 16);
    *volume = static_cast<int>((link & 0xFFFF) >> 1);
}

// Both sides of the comparison in ChildEntriesFromSonLists pass through here, so that a spaced
// name or one with an added 公 still equals the plain one. Endings are taken off repeatedly: 明公G
// becomes 明, and a name made up only of such characters becomes empty.
std::wstring CleanName(std::wstring name) {
    RemoveAllOf(name, L'\u3000');
    while (!name.empty() && std::wstring(L"GZ公祖").find(name.back()) != std::wstring::npos) name.pop_back();
    return name;
}

}  // namespace

// A nonzero currentYear field takes precedence over the clock, so the year can be set for a book.
int BookDocument::CurrentYear() {
    // Read once from the local clock and kept for the rest of the run.
    static int year = 0;
    if (year == 0) {
        const std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        // tm_year counts from 1900. The year 2000 stands in when the local time can't be had.
        year = local ? local->tm_year + 1900 : 2000;
    }
    return currentYear != 0 ? currentYear : year;
}

// The year is the high half of sb_shixu less 841: a high half of 2841 gives 2000, which in 2024 is
// 24 years ago and answers true. The arithmetic is unsigned, so a year later than the current one
// wraps to a huge difference and answers false, as does an empty field.
bool BookDocument::BornWithinSixtyYears(const PersonRecord& r) {
    if (r.sb_shixu == 0) return false;
    return CurrentYear() - ((static_cast<std::uint32_t>(r.sb_shixu) >> 16) - 841) < 60;
}

// A person with a detail id is judged by the texts of the row with that id, not by their own. If
// that row doesn't exist, the person's own two texts remain in use.
int BookDocument::DetectDeceasedOf(int generation, const PersonRecord& r, int) {
    KString text = r.sb_text, hui = r.sb_hui;
    if (r.sb_detail >= 1) {
        BoundQuery& q = m_queries->Get(L"SELECT sb_hui,sb_text FROM " + source.PersonTable() + L" WHERE sb_id=?1");
        q.Bind(1, r.sb_detail);
        if (q.Next()) {
            hui = ToKString(q.Text(0));
            text = ToKString(q.Text(1));
        }
        q.Reset();
    }
    return DetectDeceased(generation, text.GetString(), hui.GetString(),
                          static_cast<int>(layout.Get(layout::kOldestLivingGeneration)), CurrentYear());
}

// Puts an entry into the tree in one of three ways: as the first entry of all, as the first child
// of its parent, or at the end of a sibling chain. Entries without a parent are chained to
// m_lineageFirst. The caller's previousSibling is moved on to the new entry, so the next call has
// less to walk.
void BookDocument::LinkEntry(BookEntry* e, BookEntry* parent, BookEntry** previousSibling) {
    if (!m_lineageFirst) {
        m_lineageFirst = e;
    } else if (parent && !parent->firstChild) {
        parent->firstChild = e;
    } else {
        // With no previous sibling known, the walk starts from the parent's first child, or from
        // the first entry of the lineage when there is no parent. The loop then goes to the real
        // end, so entries already chained there aren't cut off.
        BookEntry* at = *previousSibling ? *previousSibling : (parent ? parent->FirstChild() : m_lineageFirst);
        while (at->nextSibling) at = at->NextSibling();
        at->nextSibling = e;
    }
    *previousSibling = e;
}

// These counts go with what AncestorLine leaves over. In the Su styles uniform wording drops one
// name fewer, hence three lines there and two otherwise.
int BookDocument::AncestorLineCount() const {
    if (SuStyle(styleCode)) return layout.Get(layout::kSuUniformAncestorWords) ? 3 : 2;
    if (ChartStyle(styleCode)) return layout.Get(layout::kGenerationsPerLineage);
    return 3;
}

// Only the chart styles close the list with the suffix text from the settings; the others pass an
// empty one.
void BookDocument::SetAncestorLines(BookEntry* e, const KString& text) const {
    const std::wstring suffix = ChartStyle(styleCode) ? layout.Get(layout::kAncestorListSuffixText) : std::wstring();
    e->SetAncestorLines(text, AncestorLineCount(), suffix.c_str());
}

// Climbs from the entry's person to father after father and writes each name followed by one
// blank, then cuts the nearest names off the front. Place 0 is the person, 1 the father, 2 the
// grandfather. With depth 3, skip 0 and no chart style, five names are read and three dropped,
// which leaves places 3 and 4. The entry's personId and generation must be set before the call.
KString& BookDocument::AncestorLine(KString& out, BookEntry* entry, int skip) {
    const LayoutSettings& s = layout;
    const int depth = s.Get(layout::kAncestorListDepth);
    // The skip raises both the number of places read here and the number dropped at the end, so it
    // doesn't change how many are left.
    const int n = skip + depth + (ChartStyle(styleCode) ? s.Get(layout::kGenerationsPerLineage) : 2);
    const bool su = SuStyle(styleCode);
    const bool uniform = su && s.Get(layout::kSuUniformAncestorWords);
    const int fatherPlace = s.Get(layout::kFatherRelationPlace);
    std::wstring text;
    int current = static_cast<int>(entry->personId);
    int previousGeneration = entry->generation;
    bool heir = false;
    const std::wstring sql = L"SELECT sb_fuid,sb_min,sb_shi,sb_bei FROM " + source.PersonTable() + L" WHERE sb_id=?1";
    for (int i = 0; i < n;) {
        BoundQuery& q = m_queries->Get(sql);
        q.Bind(1, current);
        if (!q.Next()) {
            q.Reset();
            // Outside the Su and book styles, a line of fathers that ends too early gives no list
            // at all, and the names gathered so far are discarded.
            if (!su && !BookStyle(styleCode)) {
                out.Empty();
                return out;
            }
            // A father id of -1 means there is no father row to read, so the entry's own heading
            // fills the father's place.
            if (i == 1 && current == -1) {
                text += Wide(entry->heading) + L" ";
                i = 2;
            }
            // Each missing ancestor still gets its blank, because the cut at the end counts blanks
            // and not names.
            for (; i < n; ++i) text += L" ";
            break;
        }
        // The columns are read out before the reset, since SQLite's column text doesn't outlive
        // it.
        const int father = q.Int(0);
        const KString stored = ToKString(q.Text(1));
        const int generation = q.Int(2);
        const int relation = q.Int(3);
        q.Reset();
        // A father who stands two or three generations up leaves one or two places unfilled. An
        // ideographic space holds each of them, so that the place number keeps matching the
        // kinship word: going from generation 20 to 18 adds one such filler.
        if (generation == previousGeneration - 2) {
            ++i;
            text += L"\u3000 ";
        } else if (generation == previousGeneration - 3) {
            i += 2;
            text += L"\u3000 \u3000 ";
        }
        KString shown;
        DisplayName(shown, stored);
        std::wstring name = Wide(shown);
        const int chars = Chars(name);
        // The ideographic spaces even out names of different length. With father place 2, a
        // two-character name gets a space before 父 and a three-character name does not, so both
        // come to four characters.
        if (uniform) {
            if (i == 1)
                name = (fatherPlace == 2 && chars == 2 ? L"\u3000父" : L"父") + name;
            else if (i == 2)
                name = (fatherPlace == 2 && chars == 3 ? L"祖父\u3000" : L"祖父") + name;
            else if (i == 3)
                name = (fatherPlace == 1 || chars == 3 ? L"曾祖父" : L"曾祖") + name;
        } else if (su && (i == 2 || i == 3)) {
            // The word says what the person is to the ancestor just named, so it depends on
            // whether an adoption or similar relation was met lower down in the climb.
            std::wstring word = i == 2 ? (heir ? L"嗣孙" : L"之孙") : (heir ? L"嗣曾孙" : L"曾孙");
            // Brings a short name up to four characters: a one-character name with 曾孙 has only
            // three, so the word becomes 之曾孙. 之孙 already starts with 之 and is left as it is.
            if (chars + Chars(word) < 4 && word[0] != L'之') word = L"之" + word;
            name += word;
        }
        // Set after the name is written, so a relation affects the words of the ancestors above
        // and not the person's own. A father with relation 1000 turns the grandfather's 之孙 into
        // 嗣孙.
        if (su && (relation < 0 || relation > 199) && relation < 20000) heir = true;
        text += name + L" ";
        current = father;
        previousGeneration = generation;
        ++i;
    }
    int drop = skip + depth;
    // Uniform wording and book name layout 3 keep one ancestor more, so one name fewer is cut.
    if (uniform || (BookStyle(styleCode) && s.Get(layout::kNameLayout) == 3)) --drop;
    for (int d = 0; d < drop; ++d) {
        const size_t blank = text.find(L' ');
        // Fewer places than the cut asks for means nothing is left to print, so the result is
        // empty.
        if (blank == std::wstring::npos) {
            text.clear();
            break;
        }
        text.erase(0, blank + 1);
    }
    out = ToKString(text);
    return out;
}

BookEntry* BookDocument::MakeHeirPlaceholder(int level, int lineageId, int lineageOrder, BookEntry* parent,
                                             const PersonRecord& heir, BookEntry** previousSibling,
                                             KString* lastAncestorText, const wchar_t* title, int stepsUp) {
    const LayoutSettings& s = layout;
    auto* e = new BookEntry;
    e->level = e->originalLevel = static_cast<std::int16_t>(level);
    // The length of the title picks the offset: 承祧曾孙 has four characters and 承祧孙 three. A title of
    // another length would therefore change the ids that GenerationText computes for fathers.
    const bool greatGrandson = std::wcslen(title) >= 4;
    e->personId =
        static_cast<std::uint32_t>(heir.sb_id) + (greatGrandson ? kGreatGrandsonHeirOffset : kGrandsonHeirOffset);
    e->fatherId = parent ? static_cast<std::int32_t>(parent->personId) : heir.sb_fuid;
    e->parent = e->parentLink = parent;
    // An heir of generation 12 with stepsUp 2 gives a placeholder of generation 10.
    e->generation = static_cast<std::int16_t>(heir.sb_shi - stepsUp);
    e->lineageId = e->originalLineageId = lineageId;
    // Holds 1 only for the first entry made after the lineage changes, because lastLineageId is
    // brought up to date before this method returns. GenerationText uses the same field in the
    // same way.
    e->lineageStart = lineageId != lastLineageId ? 1 : 0;
    e->chartSegmentStart = e->chartGroupStart = e->lineageStart;
    e->relation = e->detailFlags = 0;
    e->rankInGeneration = heir.sb_hangxu;
    e->printOrder = heir.sb_prnord;
    e->childCount = 1;
    e->lineageOrder = lineageOrder;
    e->rootId = static_cast<std::uint32_t>(heir.sb_shizu);
    e->branchName = heir.sb_fangxi;
    e->displayName = title;
    if (s.Get(layout::kNameAutoSpace)) SpaceTwoCharacterName(e->displayName);
    if (!ChartStyle(styleCode)) e->nameOnly = e->continuation = 1;
    if (ChartStyle(styleCode) && level == 0 && TraditionalTable(styleCode)) {
        e->sideTitle = heir.sb_cebiantitle;
        e->zhixiaText = heir.sb_zhixia;
        const int topBar = static_cast<int>(s.Get(layout::kTopBarText));
        if (topBar >= 6 && topBar <= 8) AssignConverted(e->topBarText, heir.sb_fangxi.GetString());
        if (s.Get(layout::kAncestorListDepth) != 0 &&
            heir.sb_shi - stepsUp >= s.Get(layout::kAncestorListFromGeneration)) {
            KString a;
            AncestorLine(a, e, stepsUp);
            // The list is set only where it differs from the last one, so neighbours with the same
            // ancestors don't repeat it. The remembered text is shared with the persons of the
            // same GenerationText call, and an empty list is remembered too.
            if (lastAncestorText && !(a == *lastAncestorText)) {
                *lastAncestorText = a;
                if (!a.IsEmpty()) SetAncestorLines(e, a);
            }
        }
    } else if ((SuStyle(styleCode) && s.Get(layout::kAncestorListDepth) != 0) ||
               (BookStyle(styleCode) && s.Get(layout::kNameLayout) == 3 && s.Get(layout::kPrintAncestorList))) {
        KString a;
        AncestorLine(a, e, stepsUp);
        if (!a.IsEmpty()) SetAncestorLines(e, a);
    }
    LinkEntry(e, parent, previousSibling);
    if (s.Get(layout::kTraditionalCharacters)) {
        AssignConverted(e->displayName, e->displayName.GetString());
        AssignConverted(e->lineageMemo, e->lineageMemo.GetString());
        AssignConverted(e->body, e->body.GetString());
        AssignConverted(e->generationLabel, e->generationLabel.GetString());
    }
    // The placeholder is an entry without a person row of its own, so the counter goes down by
    // one. GenerationText raises it by one for a person it leaves out at level 0.
    if (ChartStyle(styleCode)) --unprintedAdjust;
    lastLineageId = lineageId;
    return e;
}

// Drops backslashes, and from each \x01\x02 pair the \x01 alone; the \x02 stays in the text. Every
// pass shortens the text by one \x01, so the loop ends.
void RemoveChartNoise(KString& text) {
    text.Remove(L'\\');
    for (;;) {
        const int at = text.Find(L"\x01\x02");
        if (at < 0) break;
        text.Delete(at, 1);
    }
}

// Page 0 means the number isn't known and gives blanks. Both forms are six characters long for
// pages up to 9999: 第5页 has three characters and gets three blanks. Longer numbers are not cut.
std::wstring BookDocument::PageText(int number) const {
    if (number == 0) return L"\u3000\u3000    ";
    std::wstring t = Printf(L"第%u页", number);
    while (t.size() < 6) t += L' ';
    return t;
}

// Writes the note that sends the reader on from a person whose full text stands in a later table.
// Without a volume the number is left blank and the entry is kept in turnBackLinks under the
// person's id. Otherwise the page comes from the stored links or, failing those, only the volume
// is found. The body is replaced rather than extended, because this entry has no composed text.
void BookDocument::OnwardNote(BookEntry* e, const PersonRecord& r) {
    const LayoutSettings& s = layout;
    const bool turnNotes = TurnBack(styleCode) && !s.Get(layout::kNoContinuationPageNumbers);
    const bool chartNotes = s.Get(layout::kChartKind) == 3;
    if (volumeId == -1) {
        turnBackLinks[static_cast<std::uint32_t>(r.sb_id)] = e;
        if (turnNotes) e->body = L"\x01\x03后转第    页\x02\x03";
        if (chartNotes) e->chartText = KString(L"\x01\x03后转第    页\x02\x03\n") + e->chartText;
        return;
    }
    int p = 0, v = 0, q = 0, w = 0;
    if (r.sb_turnnextbkpg != 0 && pageLinksValid) {
        // Body and chart have page links of their own, since the same person can stand on
        // different pages in the two.
        DecodePageLink(r.sb_turnnextbkpg, &p, &v);
        DecodePageLink(r.sb_dropsxtnextbkpg, &q, &w);
    } else {
        // The lineage's volume serves both notes here and the pages stay 0, so a note to another
        // volume shows blanks for the number.
        v = w = m_queries->Int(std::wstring(L"SELECT sx_book FROM ") + source.LineageTable() + L" WHERE sx_id=?1",
                               r.sb_sxid, -1);
    }
    // Another volume is named together with the page. Within the same volume an unknown page gives
    // no note, except during page analysis, where the blank form is written so that the note takes
    // up its room.
    auto note = [&](int volume, int page, const wchar_t* tail) {
        if (volume != volumeId)
            return Printf(L"\x01\x03后转%ls%ls\x02\x03%ls", VolumeNameOf(volume).c_str(), PageText(page).c_str(), tail);
        if (page != 0 || runMode == BookRunMode::kPageAnalysis)
            return Printf(L"\x01\x03后转%ls\x02\x03%ls", PageText(page).c_str(), tail);
        return std::wstring();
    };
    if (turnNotes) {
        const std::wstring n = note(v, p, L"");
        if (!n.empty()) e->body = ToKString(n);
    }
    if (chartNotes) e->chartText = ToKString(note(w, q, L"\n")) + e->chartText;
}

// The counterpart of OnwardNote at the head of a table. The note goes in front of the text,
// because the entry may already carry a composed body.
void BookDocument::BackwardNote(BookEntry* e, const PersonRecord& r) {
    const LayoutSettings& s = layout;
    const bool turnNotes = TurnBack(styleCode) && !s.Get(layout::kNoContinuationPageNumbers);
    const bool chartNotes = s.Get(layout::kChartKind) == 3;
    if (volumeId == -1) {
        if (turnNotes) e->body = KString(L"\x01\x03上接第    页\x02\x03\n") + e->body;
        if (chartNotes) e->chartText = KString(L"\x01\x03上接第    页\x02\x03\n") + e->chartText;
        return;
    }
    int p = 0, v = 0, q = 0, w = 0;
    if (r.sb_turnbackbkpg != 0 && pageLinksValid) {
        DecodePageLink(r.sb_turnbackbkpg, &p, &v);
        DecodePageLink(r.sb_dropsxtbackbkpg, &q, &w);
    } else {
        // Without a stored link, the volume to point back to is the father's: first the lineage
        // his row belongs to, then the book of that lineage.
        const int lineage = m_queries->Int(L"SELECT " + std::wstring(source.LineageColumn()) + L" FROM " +
                                               source.PersonTable() + L" WHERE sb_id=?1 LIMIT 1",
                                           r.sb_fuid, -1);
        v = w = m_queries->Int(std::wstring(L"SELECT sx_book FROM ") + source.LineageTable() + L" WHERE sx_id=?1",
                               lineage, -1);
    }
    auto note = [&](int volume, int page) {
        if (volume != volumeId)
            return Printf(L"\x01\x03上接%ls%ls\x02\x03\n", VolumeNameOf(volume).c_str(), PageText(page).c_str());
        if (page != 0 || runMode == BookRunMode::kPageAnalysis)
            return Printf(L"\x01\x03上接%ls\x02\x03\n", PageText(page).c_str());
        return std::wstring();
    };
    if (turnNotes) e->body = ToKString(note(v, p)) + e->body;
    if (chartNotes) e->chartText = ToKString(note(w, q)) + e->chartText;
}

// Runs each rule over the body in list order, so a later rule sees the replacements and marks of
// the earlier ones. A rule without a pattern replaces plain text, while one with a pattern
// encloses what it finds in \x01 and \x02 marks followed by its run code. The text is written back
// only if something changed.
void BookDocument::ApplyRules(BookEntry* e) {
    if (ruleRuns.empty()) return;
    std::wstring body = Wide(e->body);
    bool changed = false;
    for (const std::unique_ptr<TextFormatRuleRun>& rule : ruleRuns) {
        const wchar_t code = static_cast<wchar_t>(rule->runCode);
        if (!rule->pattern) {
            // An empty key would be found in any text, so it is ruled out before the search.
            if (rule->key.empty() || body.find(rule->key) == std::wstring::npos) continue;
            ReplaceAllOf(body, rule->key, rule->replacement);
            // Hits counts the entries a rule applied to, not the single matches.
            ++rule->hits;
            changed = true;
            continue;
        }
        KRegExp& re = *rule->pattern;
        bool matched = false;
        for (int from = 0; from < static_cast<int>(body.size()) && re.Search(body.c_str(), from);) {
            matched = true;
            // The match S..T, its wildcard span (the engine's one capture) A..B.
            const int sStart = re.matchStart, tEnd = re.matchEnd, a = re.spanStart, b = re.spanEnd;
            if (sStart < 0 || tEnd < sStart) break;
            const bool group = a >= 0 && b > a;
            int markFrom = sStart, markTo = tEnd;
            const int mode = rule->matchMode;
            // The mode picks which part of the match is marked. For a match at 10..20 with its
            // span at 13..17, mode 5 marks 10..17, mode 9 marks 13..20 and mode 17 marks 13..17.
            // Mode 3 removes what surrounds the span and marks the rest at 10..14. Other modes, or
            // an empty span, mark the whole match.
            if (mode == 3 && group) {
                // The tail is erased before the head, so the positions of the head still hold.
                body.erase(static_cast<size_t>(b), static_cast<size_t>(tEnd - b));
                body.erase(static_cast<size_t>(sStart), static_cast<size_t>(a - sStart));
                markFrom = sStart;
                markTo = sStart + (b - a);
            } else if (mode == 5 && group) {
                markTo = b;
            } else if (mode == 9 && group) {
                markFrom = a;
            } else if (mode == 17 && group) {
                markFrom = a;
                markTo = b;
            }
            // The closing mark goes in first; the other order would shift markTo by two
            // characters.
            body.insert(static_cast<size_t>(markTo), std::wstring{L'\x02', code});
            body.insert(static_cast<size_t>(markFrom), std::wstring{L'\x01', code});
            // The two marks add four characters, so the search goes on behind them: a match ending
            // at 20 continues from 24.
            const int end = (mode == 3 && group) ? markTo + 4 : tEnd + 4;
            from = end > from ? end : from + 1;
        }
        if (matched) {
            ++rule->hits;
            changed = true;
        }
    }
    if (changed) e->body = ToKString(body);
}

// Adds entries for children who are named in the father's own lists but have no entry yet, and
// passes notes in the lists on to those who have one. It walks the names alongside the linked
// children, going one sibling further for each recorded name, so it relies on the lists and the
// links having the same order.
void BookDocument::ChildEntriesFromSonLists(const PersonRecord& father, BookEntry* f,
                                            const std::vector<std::wstring>& recorded) {
    const bool notes = (layout.Get(layout::kChartTextExtraction) & 1u) != 0;
    struct Pass {
        int code;
        std::wstring text;
    };
    std::wstring sons;
    for (const KString& z : father.sb_zi) sons += Wide(z);
    std::wstring adopted = Wide(father.sb_sizi2) + Wide(father.sb_jizi) + Wide(father.sb_sizi1);
    std::wstring heirs = Wide(father.sb_tiaozi2) + Wide(father.sb_tiaonv) + Wide(father.sb_tiaozi1);
    // Joining lists that each begin and end with a slash leaves a double one: /甲/ and /乙/ become
    // /甲//乙/. Making it single avoids an empty name between them.
    ReplaceAllOf(adopted, L"//", L"/");
    ReplaceAllOf(heirs, L"//", L"/");
    KString converted;
    AssignConverted(converted, sons.c_str());
    // The number is the relation given to names of that list; 0 means it is worked out from the
    // position among the sons.
    const Pass passes[3] = {{0, Wide(converted)}, {1000, adopted}, {2000, heirs}};
    KRegExp bracket(L"（.*）");
    KRegExp heirNote(L"([承出入][嗣继])|(出入)赘|(兼祧)");
    // A first child that carries another father id is not used as the starting point of the walk.
    BookEntry* at = f->FirstChild() && f->FirstChild()->fatherId == static_cast<std::int32_t>(f->personId)
                        ? f->FirstChild()
                        : nullptr;
    bool first = true;
    for (const Pass& pass : passes) {
        // Only what lies between the first and the last slash is read, so /甲/乙/ gives 甲 and 乙. A
        // text with fewer than two slashes holds no names.
        const size_t open = pass.text.find(L'/');
        const size_t close = pass.text.rfind(L'/');
        if (open == std::wstring::npos || close <= open) continue;
        std::vector<std::wstring> names;
        std::wstring inner = pass.text.substr(open + 1, close - open - 1);
        size_t from = 0;
        for (size_t slash; (slash = inner.find(L'/', from)) != std::wstring::npos; from = slash + 1)
            names.push_back(inner.substr(from, slash - from));
        names.push_back(inner.substr(from));
        for (size_t index = 0; index < names.size(); ++index) {
            std::wstring name = names[index];
            RemoveAllOf(name, L'\u3000');
            KString noteText;
            // Takes bracketed remarks off the name and keeps their inside as the note: from 明（早逝）
            // the name 明 and the note 早逝 remain. The pattern is greedy and reaches to the last
            // closing bracket. The guard limits the work to sixteen rounds.
            for (int guard = 0; guard < 16 && bracket.Search(name.c_str(), 0); ++guard) {
                const int s = bracket.matchStart, t = bracket.matchEnd;
                if (notes && t - s > 2)
                    noteText += ToKString(name.substr(static_cast<size_t>(s) + 1, static_cast<size_t>(t - s - 2)));
                name.erase(static_cast<size_t>(s), static_cast<size_t>(t - s));
            }
            KString display;
            DisplayName(display, ToKString(name));
            const std::wstring cleaned = CleanName(Wide(display));
            RemoveChartNoise(noteText);
            bool isRecorded = false;
            for (const std::wstring& r : recorded)
                if (r == cleaned) isRecorded = true;
            // The child already has an entry, so only the walk advances and the note is used. The
            // first recorded name stays on the starting child instead of moving past it.
            if (isRecorded) {
                if (first)
                    first = false;
                else if (at)
                    at = at->NextSibling();
                if (!at) continue;
                if (layout.Get(layout::kChartKind) == 3) {
                    // The search keeps a remark from appearing twice when the chart text already
                    // contains it.
                    if (!noteText.IsEmpty() && at->chartText.Find(noteText.GetString()) < 0) {
                        if (!at->chartText.IsEmpty()) at->chartText += L"\n";
                        at->chartText += noteText;
                    }
                } else if (heirNote.Search(noteText.GetString(), 0)) {
                    // Only the high half changes; the class found from the relation stays in the
                    // low 16 bits.
                    at->relationClass = (at->relationClass & 0xFFFF) | 0x10000;
                } else if (noteText.FindChar(L'适') >= 0) {
                    at->relationClass = (at->relationClass & 0xFFFF) | 0x20000;
                }
                continue;
            }
            auto* c = new BookEntry;
            // There is no person row behind this entry, so it has no id.
            c->personId = 0;
            c->level = c->originalLevel = static_cast<std::int16_t>(f->level + 1);
            c->parent = c->parentLink = f;
            c->fatherId = static_cast<std::int32_t>(f->personId);
            c->generation = static_cast<std::int16_t>(f->generation + 1);
            c->lineageId = c->originalLineageId = f->lineageId;
            c->continuation = 1;
            c->rootId = f->rootId;
            // An only son gets 0 and several sons get 1, 2, 3 by their place in the list. Recorded
            // brothers count too, so an unrecorded second son gets 2. Names in the other lists all
            // get the code of their list.
            c->relation = static_cast<std::int16_t>(
                pass.code != 0 ? pass.code : (names.size() == 1 ? 0 : static_cast<int>(index) + 1));
            c->detailFlags = 0;
            c->displayName = display;
            c->chartText = noteText;
            c->relationClass = RelationClassOf(c->relation);
            if (SuStyle(styleCode) && !layout.Get(layout::kSuGenerationAtTop)) {
                const GenerationLabelSource labels{&layout, source.linking.firstGeneration,
                                                   source.linking.generationPoem};
                FormatGenerationLabel(&c->generationLabel, labels, c->generation, true, 1, true, true, true,
                                      generationPrefix.GetString(), generationSuffix.GetString());
            }
            // A name that comes before any recorded child goes to the head of the chain. If the
            // list is 甲, 乙 and only 乙 is recorded, 甲 is put before 乙, and the next round then
            // moves from 甲 on to 乙.
            if (first) {
                c->rankInGeneration = at ? at->rankInGeneration : f->rankInGeneration + 1;
                c->printOrder = at ? at->printOrder : f->printOrder + 1;
                f->firstChild = c;
                c->nextSibling = at;
                first = false;
            } else if (at) {
                // Rank and print order are borrowed from the neighbour, since there is no row to
                // take them from.
                c->rankInGeneration = at->rankInGeneration;
                c->printOrder = at->printOrder;
                c->nextSibling = at->nextSibling;
                at->nextSibling = c;
            } else {
                c->nextSibling = f->firstChild;
                f->firstChild = c;
            }
            at = c;
        }
    }
}

// Prepares the statement for a form on first use and keeps it. A kept statement holds the table
// and column names of the source it was built with, so one set of queries belongs to one source. A
// form without a text gives null, and GenerationText then reads no rows.
sqlite3_stmt* BookDocument::Queries::RowStatement(RowQuery kind, const BookSource& source) {
    sqlite3_stmt*& stmt = rowStatements[static_cast<int>(kind)];
    if (stmt) return stmt;
    const std::wstring sql = book::RowQueryText(kind, source.PersonTable(), source.LineageColumn());
    if (sql.empty()) return nullptr;
    stmt = Rows(sql);
    return stmt;
}

// Builds one generation under one father and calls itself for the children of each person. For a
// row it settles the level, inserts placeholders for skipped generations, decides whether the full
// text belongs in this table, composes and links the entry, and only then goes deeper. A fatherId
// of -1 asks for the top of the lineage. False means cancelled or failed composition; entries
// linked until then remain in the tree.
bool BookDocument::GenerationText(int level, int lineageId, int firstGeneration, int fatherId, BookEntry* parentEntry,
                                  int fatherDeceased, int lineageOrder, std::vector<std::wstring>* siblingNames,
                                  int* deepestLevel, const PersonRecord* fatherRecord) {
    const LayoutSettings& s = layout;
    const int gpt = generationsPerTable;
    // The table is full at this depth, which is a normal end and not a failure. With gpt 0 there
    // is no limit, and merged lineages may run on past it.
    if (gpt != 0 && level == gpt && lineagesMerged == 0) return true;
    if (*deepestLevel < level) *deepestLevel = level;
    const int g = firstGeneration + level;
    const bool family = source.FamilyTreeMode();
    const bool turnBack = TurnBack(styleCode);
    const int chartKind = s.Get(layout::kChartKind);
    // The rows of this generation under this father: one prepared statement
    // per form of the question, its parameters bound in the order of its text.
    RowQuery kind;
    // Five places are enough for the longest form, the one for children outside the book styles. A
    // form with more parameters needs a larger array.
    int args[5] = {0, 0, 0, 0, 0};
    int argCount = 0;
    auto bind = [&](std::initializer_list<int> values) {
        for (int v : values) args[argCount++] = v;
    };
    if (fatherId == -1 && family) {
        kind = RowQuery::kTopFamily;
        bind({g, lineageId});
    } else if (fatherId == -1) {
        kind = RowQuery::kTop;
        // The two following generations are asked for as well, because an heir may stand one or
        // two generations below the place he continues. Such rows get placeholders further down.
        bind({g, g + 1, g + 2, lineageId});
    } else if (family) {
        kind = RowQuery::kChildrenFamily;
        bind({g, lineageId, fatherId});
    } else if ((turnBack || chartKind == 3) && level == gpt - 1) {
        kind = RowQuery::kLastLevel;
        bind({g, g + 1, fatherId});
    } else {
        // With five generations per table, levels 0 and 1 use the print-table form and deeper ones
        // the persons form. When lineages are merged, levels 3, 4 and 5 use the print-table form
        // too.
        const bool printTable =
            level < gpt - 3 || (lineagesMerged && (level == gpt || level == gpt - 1 || level == gpt - 2));
        if (BookStyle(styleCode)) {
            kind = printTable ? RowQuery::kBookPrintTable : RowQuery::kBookPersons;
            bind({g, g + 2, lineageId, fatherId});
        } else {
            kind = printTable ? RowQuery::kChildrenPrintTable : RowQuery::kChildrenPersons;
            bind({fatherId, g, lineageId, g + 1, g + 2});
        }
    }
    // The rows are read first (from those read ahead, else by the statement of
    // the form): the recursion below asks the same statements.
    std::vector<PersonRecord> records;
    const double readFrom = Seconds();
    Queries& q = *m_queries;
    if (!q.generationRows.Answer(kind, args, records)) {
        KRecordset rows(source.db);
        q.PrepareReading(source, s.Get(layout::kYoungestChildWords), s.Get(layout::kPhotoSize) != 0);
        sqlite3_stmt* stmt = q.RowStatement(kind, source);
        // SQLite numbers its parameters from 1, while the array starts at 0.
        for (int i = 0; stmt && i < argCount; ++i) KDatabase::BindInt(stmt, i + 1, args[i]);
        if (stmt && rows.OpenPrepared(stmt))
            for (; !rows.IsEOF(); rows.MoveNext()) {
                records.emplace_back();
                records.back().Reset();
                ReadPersonRecord(stmt, &records.back(), q.readPhotos, q.readContext);
            }
    }

    phaseTimes.read += Seconds() - readFrom;
    // Starting from an existing first child lets LinkEntry append behind what the parent already
    // has.
    BookEntry* previousSibling = parentEntry ? parentEntry->FirstChild() : nullptr;
    // No row has this generation, so the first person counts as the start of one.
    int previousGeneration = -1;
    KString lastAncestorText;
    // The generation labels of the Su and book styles (the poem copied once per call, not per person).
    const GenerationLabelSource labels =
        SuStyle(styleCode) || BookStyle(styleCode)
            ? GenerationLabelSource{&layout, source.linking.firstGeneration, source.linking.generationPoem}
            : GenerationLabelSource{&layout, source.linking.firstGeneration, {}};
    for (PersonRecord& r : records) {
        if (Cancelled()) return false;
        BookEntry* parent = parentEntry;
        int L = level;
        if (SuStyle(styleCode) && s.Get(layout::kSuSeniorityForFather)) {
            // The father's sb_hangwen replaces the person's sb_fu. The record handed down by the
            // caller saves a query; at the top of the lineage there is none and the row is read.
            if (fatherRecord)
                r.sb_fu = fatherRecord->sb_hangwen;
            else
                r.sb_fu = ToKString(
                    m_queries->Text(L"SELECT sb_hangwen FROM " + source.PersonTable() + L" WHERE sb_id=?1", r.sb_fuid));
        }
        // Level and heirs.
        if (BookStyle(styleCode) || family) {
            // In these modes the level follows from the row's own generation: with first
            // generation 20, a person of generation 23 stands on level 3.
            L = r.sb_shi - firstGeneration;
            if (gpt != 0 && L >= gpt && lineagesMerged == 0) continue;
        } else if (r.sb_shi == g + 2) {
            // The heir is two generations lower, so a grandson placeholder goes on this level and
            // a great-grandson one below it, with the heir under both. If the table ends in
            // between, the placeholders made so far stay and the heir is not composed here.
            L = level + 1;
            BookEntry* p1 = MakeHeirPlaceholder(level, lineageId, lineageOrder, parent, r, &previousSibling,
                                                &lastAncestorText, L"承祧孙", 2);
            if (ChartStyle(styleCode) && longestNameLength < 3) longestNameLength = 3;
            if (gpt != 0 && L >= gpt) continue;
            // The second placeholder starts a sibling chain of its own under the first.
            BookEntry* pNone = nullptr;
            BookEntry* p2 =
                MakeHeirPlaceholder(L, lineageId, lineageOrder, p1, r, &pNone, &lastAncestorText, L"承祧曾孙", 1);
            L = level + 2;
            if (ChartStyle(styleCode) && longestNameLength < 4) longestNameLength = 4;
            if (gpt != 0 && L >= gpt) continue;
            parent = p2;
            // The record is changed so that the entry's fatherId names the placeholder and not the
            // father in the database.
            r.sb_fuid = static_cast<std::int32_t>(p2->personId);
        } else if (r.sb_shi == g + 1) {
            L = level + 1;
            BookEntry* p1 = nullptr;
            if (r.sb_bei == 5000) {
                p1 = MakeHeirPlaceholder(level, lineageId, lineageOrder, parent, r, &previousSibling, &lastAncestorText,
                                         L"承祧曾孙", 1);
                if (ChartStyle(styleCode) && longestNameLength < 4) longestNameLength = 4;
                // The grandson placeholder above is not made in this call, but its id follows from
                // the heir's. For heir 70 this entry has id 666666736 and its father 333333403.
                p1->fatherId = r.sb_id + static_cast<std::int32_t>(kGrandsonHeirOffset);
            } else {
                p1 = MakeHeirPlaceholder(level, lineageId, lineageOrder, parent, r, &previousSibling, &lastAncestorText,
                                         L"承祧孙", 1);
                if (ChartStyle(styleCode) && longestNameLength < 3) longestNameLength = 3;
            }
            if (gpt != 0 && L >= gpt) continue;
            parent = p1;
            r.sb_fuid = static_cast<std::int32_t>(p1->personId);
        } else if (r.sb_shi == g) {
            // The heir stands on his own generation here, so his father is the placeholder one
            // step up. Its id is computed from the same offsets that MakeHeirPlaceholder uses.
            if (r.sb_bei == 5000)
                r.sb_fuid = r.sb_id + static_cast<std::int32_t>(kGreatGrandsonHeirOffset);
            else if (r.sb_bei == 3000)
                r.sb_fuid = r.sb_id + static_cast<std::int32_t>(kGrandsonHeirOffset);
        }

        // Deceased.
        int deceased = 0;
        if (!family) {
            // The name and the generation are tested first, because they need no reading. The
            // texts are searched only if a setting depends on the answer, and not for relations
            // 100 to 199.
            if (EndsWithMarker(r.sb_min)) {
                deceased = 1;
            } else if (s.Get(layout::kOldestLivingGeneration) != 0 &&
                       r.sb_shi < static_cast<int>(s.Get(layout::kOldestLivingGeneration))) {
                deceased = 1;
            } else if ((turnBack || (chartKind == 3 && s.Get(layout::kHangingChartNoCarryChildless)) ||
                        s.Get(layout::kDeceasedNameAddsGong) || s.Get(layout::kFatherNameAddsGong)) &&
                       !(r.sb_bei >= 100 && r.sb_bei <= 199)) {
                deceased = DetectDeceasedOf(r.sb_shi, r, r.sb_id) != 0 ? 1 : 0;
            }
        }

        // Turn-back decision.
        int hasBody = 1, turnFlag = 0;
        // Where tables continue one another, a person can come up twice: on the last level of one
        // table and on level 0 of the next. This part decides which of the two carries the full
        // text. hasBody 0 leaves a bare name, with a note where notes are on.
        if (!family && (turnBack || chartKind == 3) && r.sb_fuid != -1) {
            // The person goes on into a further table if there are children, if the settings carry
            // childless persons over, or if a childless one is not held deceased and was born less
            // than sixty years ago.
            const bool continuing = r.sb_children != 0 || (turnBack && !s.Get(layout::kNoCarryChildless)) ||
                                    (chartKind == 3 && !s.Get(layout::kHangingChartNoCarryChildless)) ||
                                    (!deceased && BornWithinSixtyYears(r));
            const bool stored = r.sb_turnnextbkpg != 0 && volumeId != -1;
            if (L == 0) {
                if (stored) {
                    // Bit 0 of the stored link says that the full text stands on the last level of
                    // the earlier table, so the person is left out here. The last-level case below
                    // reads the same bit as hasBody, which keeps the two decisions in agreement.
                    // Leaving the person out also leaves out the recursion below him.
                    if (r.sb_turnnextbkpg & 1) {
                        ++unprintedAdjust;
                        continue;
                    }
                } else if (!continuing) {
                    ++unprintedAdjust;
                    continue;
                } else if (volumeId == -1 && r.sb_children == 0 &&
                           m_queries->Int(L"SELECT COUNT(*) FROM [打印表] WHERE sb_id=?1", r.sb_fuid, 0) != 0) {
                    ++unprintedAdjust;
                    continue;
                }
            } else if (L == gpt - 1) {
                if (stored) {
                    hasBody = r.sb_turnnextbkpg & 1;
                    if (hasBody) --unprintedAdjust;
                } else if (!continuing) {
                    hasBody = 1;
                    --unprintedAdjust;
                } else if (volumeId != -1) {
                    hasBody = 0;
                } else {
                    // While no volume is chosen, the print table shows whether any children will
                    // be printed. If there are none, no later table continues this person and the
                    // full text is given here.
                    const int c = m_queries->Int(L"SELECT COUNT(sb_id) FROM [打印表] WHERE sb_fuid=?1", r.sb_id, 0);
                    if (r.sb_children == 0 || c == 0) {
                        hasBody = 1;
                        if (c != 0) --unprintedAdjust;
                    } else {
                        hasBody = 0;
                    }
                }
                turnFlag = hasBody;
            }
        }

        // Split heading.
        ComposeOptions& o = composeOptions;
        const int topBar = static_cast<int>(s.Get(layout::kTopBarText));
        if (TraditionalTable(styleCode)) {
            if (s.Get(layout::kNoFatherRelation) || s.Get(layout::kFatherRelationPlace) != 0)
                o.bodyAfterTab = true;
            else
                o.bodyAfterTab = L == 0 && topBar >= 0 && topBar <= 2;
        } else if (ModernStyle(styleCode)) {
            if (s.Get(layout::kNoFatherRelation))
                o.bodyAfterTab = true;
            else if (L != 0 || s.Get(layout::kModernNoTopBarTitle))
                o.bodyAfterTab = false;
            else
                o.bodyAfterTab = topBar >= 0 && topBar <= 2;
        } else if (BookStyle(styleCode)) {
            if (s.Get(layout::kNameLayout) == 2 && s.Get(layout::kBookFatherBeforeName)) o.bodyAfterTab = true;
        }

        // Father deceased.
        bool fatherGong = fatherDeceased != 0;
        // The limit applies to the father, who is one generation above the person: with limit 18,
        // a person of generation 20 has a father of generation 19, and he gets no 公.
        const int youngestGong = static_cast<int>(s.Get(layout::kYoungestGongGeneration));
        if (family || (youngestGong != 0 && youngestGong < r.sb_shi - 1)) {
            // At the top of the lineage no caller has judged the father, so his texts are read and
            // judged here.
            fatherGong = false;
        } else if (s.Get(layout::kFatherNameAddsGong) && fatherId == -1 && r.sb_fuid != -1) {
            PersonRecord father;
            father.Reset();
            BoundQuery& q = m_queries->Get(L"SELECT sb_hui,sb_text FROM " + source.PersonTable() + L" WHERE sb_id=?1");
            q.Bind(1, r.sb_fuid);
            if (q.Next()) {
                father.sb_hui = ToKString(q.Text(0));
                father.sb_text = ToKString(q.Text(1));
            }
            q.Reset();
            fatherGong = DetectDeceased(r.sb_shi - 1, father.sb_text.GetString(), father.sb_hui.GetString(),
                                        static_cast<int>(s.Get(layout::kOldestLivingGeneration)), CurrentYear()) != 0;
        }

        // Compose.
        o.composeText = hasBody != 0;
        o.person = &r;
        o.fatherHonorific = fatherGong;
        const double composeFrom = Seconds();
        BookEntry* e = TakeEntry(BuildPrintEntry(o));
        phaseTimes.compose += Seconds() - composeFrom;
        // The record belongs to this call, so the shared options must not keep pointing to it.
        o.person = nullptr;
        if (!e) return false;
        e->level = e->originalLevel = static_cast<std::int16_t>(L);
        e->originalLineageId = lineageId;

        // Ancestor lines and top bar.
        if (ChartStyle(styleCode) && L == 0) {
            if (topBar >= 0 && topBar <= 2)
                e->topBarText = e->heading;
            else if (topBar >= 6 && topBar <= 8)
                AssignConverted(e->topBarText, r.sb_fangxi.GetString());
            if (TraditionalTable(styleCode) && s.Get(layout::kAncestorListDepth) != 0 &&
                r.sb_shi >= s.Get(layout::kAncestorListFromGeneration)) {
                // AncestorLine starts from these two fields, so they are set ahead of the others.
                e->personId = static_cast<std::uint32_t>(r.sb_id);
                e->generation = r.sb_shi;
                KString a;
                AncestorLine(a, e, 0);
                if (!(a == lastAncestorText)) {
                    lastAncestorText = a;
                    if (!a.IsEmpty()) SetAncestorLines(e, a);
                }
            }
        } else if ((SuStyle(styleCode) && s.Get(layout::kAncestorListDepth) != 0) ||
                   (BookStyle(styleCode) && s.Get(layout::kNameLayout) == 3 && s.Get(layout::kPrintAncestorList))) {
            e->personId = static_cast<std::uint32_t>(r.sb_id);
            e->generation = r.sb_shi;
            KString a;
            AncestorLine(a, e, 0);
            if (!a.IsEmpty()) SetAncestorLines(e, a);
        }
        // The deceased's name with 公.
        if (deceased && s.Get(layout::kDeceasedNameAddsGong) && (youngestGong == 0 || youngestGong >= r.sb_shi)) {
            // 公 is not added behind a name that already ends in 公 or 祖.
            const int n = e->displayName.GetLength();
            if (n == 0 || (e->displayName.GetAt(n - 1) != L'公' && e->displayName.GetAt(n - 1) != L'祖'))
                e->displayName += L"公";
        }
        // Chart text.
        if (chartKind == 3) {
            if (hasBody) {
                ExtractChartText(o, e, r);
                RemoveChartNoise(e->chartText);
                // The blank page reference is to be filled in later, so the entry is marked
                // incomplete until then.
                if (s.Get(layout::kChartEntryPageReference) != 0) {
                    if (!e->chartText.IsEmpty()) e->chartText += L"\n";
                    e->chartText += L"见第　　　　　　　页";
                    e->crossReferenceComplete = 0;
                } else {
                    e->crossReferenceComplete = 1;
                }
            }
        } else if (chartKind == 2) {
            std::wstring memo = Wide(r.sb_memo);
            ReplaceAllOf(memo, L"; ", L"\n");
            e->chartText = ToKString(memo);
            e->crossReferenceComplete = 1;
        }
        const bool notes = turnBack || (chartKind == 3 && s.Get(layout::kChartEntryPageReference) != 0);
        if (hasBody) {
            if (r.sb_photo1.GetLength() > 0 || r.sb_photo2.GetLength() > 0) {
                auto image = [](const KBuffer& b) -> PrintImage* {
                    // A single byte of value 1 stands for an empty frame and is not read as
                    // picture data.
                    if (b.GetLength() == 1 && b.GetData()[0] == 1) return kEmptyPhotoFrame;
                    return CreatePrintImage(b.GetData(), b.GetLength(), false);
                };
                if (r.sb_photo1.GetLength() > 0) {
                    e->photo1 = image(r.sb_photo1);
                    if (r.sb_photo2.GetLength() > 0) e->photo2 = image(r.sb_photo2);
                } else {
                    // A second photo without a first one moves to the first place.
                    e->photo1 = image(r.sb_photo2);
                }
            }
            // The rules run on the composed text alone; page notes and the name set before the
            // body are added afterwards and are not touched by them.
            ApplyRules(e);
        } else {
            e->rootId = parent ? parent->rootId : 0;
            if (!s.Get(layout::kNamesOnly) && notes) OnwardNote(e, r);
        }
        if (!family && L == 0 && !s.Get(layout::kNamesOnly) && r.sb_fuid != -1 && notes) BackwardNote(e, r);

        // Fields.
        e->personId = static_cast<std::uint32_t>(r.sb_id);
        e->parent = e->parentLink = parent;
        e->fatherId = r.sb_fuid;
        e->generation = r.sb_shi;
        e->lineageId = e->originalLineageId = lineageId;
        // Must be read before lastLineageId is updated below, or no entry would count as the start
        // of its lineage.
        e->lineageStart = lineageId != lastLineageId ? 1 : 0;
        e->chartSegmentStart = e->chartGroupStart = e->lineageStart;
        e->branchName = r.sb_fangxi;
        e->continuation = (L + 1 == gpt && !turnBack && !SuStyle(styleCode) && chartKind == 3) ? 1 : 0;
        e->nameOnly = (hasBody == 0 || e->continuation) ? 1 : 0;
        e->relation = r.sb_bei;
        e->detailFlags = r.sb_bx;
        e->rankInGeneration = r.sb_hangxu;
        e->printOrder = r.sb_prnord;
        e->childCount = static_cast<std::int16_t>(r.sb_children);
        e->lineageOrder = lineageOrder;
        // An entry without full text keeps the root taken from its parent above.
        if (hasBody) e->rootId = static_cast<std::uint32_t>(r.sb_shizu);
        e->detailId = r.sb_detail;
        e->personalName = r.sb_pname;
        e->turnFlag = turnFlag;
        e->defaultLineSpacing = e->lineSpacing =
            static_cast<std::int16_t>(r.sb_linespace != 0 ? r.sb_linespace : s.Get(layout::kBodyLineSpacing));
        e->relationClass = RelationClassOf(r.sb_bei);
        lastLineageId = lineageId;

        // Style texts.
        if (TraditionalTable(styleCode)) {
            if (s.Get(layout::kPrintBranchInfo) && !r.sb_zhixia.IsEmpty()) {
                const wchar_t leader = static_cast<wchar_t>(s.Get(layout::kBranchInfoLeader));
                e->zhixiaText = leader ? KString(leader, 1) + r.sb_zhixia : r.sb_zhixia;
            }
            if (L == 0) e->sideTitle = r.sb_cebiantitle;
        } else if (SuStyle(styleCode)) {
            if (s.Get(layout::kSuGenerationAtTop))
                FormatGenerationLabel(&e->generationLabel, labels, r.sb_shi, true, 0, true, false, false, nullptr,
                                      nullptr);
            else
                FormatGenerationLabel(&e->generationLabel, labels, r.sb_shi, true, 1, true, true, true,
                                      generationPrefix.GetString(), generationSuffix.GetString());
        }
        const int nameLayout = s.Get(layout::kNameLayout);
        if ((ModernOu(styleCode) && nameLayout != 0) || (BookStyle(styleCode) && nameLayout == 1))
            e->body = KString(L"\x01\t") + e->displayName + L"\x02\t\u3000" + e->body;
        if (BookStyle(styleCode)) {
            if (!(gpt != 0 && s.Get(layout::kBookSameGenerationTogether))) {
                // Set where the generation differs from that of the person before. The variable is
                // reset after a person with children, so the next brother starts his generation
                // anew.
                e->generationStart = r.sb_shi != previousGeneration ? 1 : 0;
                previousGeneration = r.sb_shi;
            }
            const bool c = s.Get(layout::kBookChineseGeneration);
            FormatGenerationLabel(&e->generationLabel, labels, r.sb_shi, c, c ? 1 : 2, true,
                                  !s.Get(layout::kBookNoPoemInBox), true, generationPrefix.GetString(),
                                  generationSuffix.GetString());
        }

        // The name the person is looked up by in the quick-lookup table.
        KString lookupName;
        // Persons without full text here are left out, which avoids a second lookup row for
        // someone who appears in two tables. Names that start with a blank or with 失讳 are left out
        // as well.
        if (r.sb_shi > m_quickThreshold && hasBody && !r.sb_min.IsEmpty() && r.sb_min.GetString()[0] != L' ' &&
            r.sb_min.GetString()[0] != L'\u3000' &&
            !(r.sb_min.GetLength() >= 2 && r.sb_min.GetString()[0] == L'失' && r.sb_min.GetString()[1] == L'讳') &&
            !(r.sb_bei != -1 && r.sb_bx != 0)) {
            lookupName = QuickIndexName(r, s.Get(layout::kQuickIndexNameOrder), !source.FamilyTreeMode());
            // A name of one character is lengthened, either by an ideographic space or by the
            // surname in front.
            if (lookupName.GetLength() == 1) {
                if (s.Get(layout::kQuickIndexNoSurname))
                    lookupName += L"\u3000";
                else
                    lookupName = KString(source.surname.c_str(), static_cast<int>(source.surname.size())) + lookupName;
            }
        }

        // Bookkeeping and linking.
        longestHeadingLength = static_cast<std::uint8_t>(std::max<int>(longestHeadingLength, Chars(e->heading)));
        if (e->lineageStart)
            e->lineageMemo = ToKString(m_queries->Text(
                std::wstring(L"SELECT sx_memo FROM ") + source.LineageTable() + L" WHERE sx_id=?1", lineageId));
        // Linked before the recursion, so the children find this entry in place as their parent.
        LinkEntry(e, parent, &previousSibling);
        if (s.Get(layout::kTraditionalCharacters)) {
            AssignConverted(e->displayName, e->displayName.GetString());
            AssignConverted(e->lineageMemo, e->lineageMemo.GetString());
            AssignConverted(e->body, e->body.GetString());
            AssignConverted(e->generationLabel, e->generationLabel.GetString());
        }
        if (!lookupName.IsEmpty() && !(lookupName.GetLength() == 1 && lookupName.GetString()[0] == L'-')) {
            QuickIndexEntry row;
            row.name = lookupName;
            if (s.Get(layout::kTraditionalCharacters)) AssignConverted(row.name, lookupName.GetString());
            row.entry = e;
            row.generation = e->generation;
            quickIndexEntries.push_back(std::move(row));
        }
        // Spacing comes after the conversion and before the measuring, so the longest length
        // counts the name as it will be printed.
        if (s.Get(layout::kNameAutoSpace)) SpaceTwoCharacterName(e->displayName);
        longestNameLength = static_cast<std::uint8_t>(std::max<int>(longestNameLength, Chars(e->displayName)));

        std::vector<std::wstring> childNames;
        // The depth goes on from L and not from level, because placeholders may have moved the
        // person down. The deceased flag is handed on only if fathers' names take 公.
        if (!GenerationText(L + 1, lineageId, firstGeneration, r.sb_id, e,
                            s.Get(layout::kFatherNameAddsGong) ? deceased : 0, lineageOrder, &childNames, deepestLevel,
                            &r))
            return false;
        // Has to follow the recursion: only then are the recorded children linked and their names
        // gathered in childNames. The person's own name goes to the caller's list, for the same
        // comparison one generation up.
        if (!family && s.Get(layout::kChartFromFatherChildren) && chartKind != 0 && chartGenerations != 0) {
            if (siblingNames) siblingNames->push_back(CleanName(Wide(e->displayName)));
            if (L + 1 < chartGenerations) ChildEntriesFromSonLists(r, e, childNames);
        }
        if (e->firstChild && !(gpt != 0 && s.Get(layout::kBookSameGenerationTogether))) previousGeneration = -1;
    }
    return !Cancelled();
}
