// The page references of the body: the father-child page numbers (a father's
// page in the slot after his name in each child's text, each child's page in
// the slot after the child's name in the father's text), the reference slot
// of the hanging-line chart texts and the turn-back notes of a book printed
// without volumes. The slots are prepared before the body is laid out, filled
// while the pagination places the entries, and a filled number that changes
// the layout makes the pagination restart at the page of the changed text.
//
// Slots are runs (U+0001 code ... U+0002 code): the father slot has code 900
// (U+0384), the child slots 901 to 999 (U+0385 to U+03E7); the turn-back note
// is the run of code 3.
//
// Names go into the patterns only escaped (KRegExp::Escape).
#include "book/BookPaginator.h"

#include "book/BodyStyle.h"
#include "book/BookDocument.h"
#include "book/detail/BookStyles.h"
#include "entry/GenealogyHelpers.h"
#include "framework/KRegExp.h"
#include "framework/KString.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace book;

namespace {

// Closing marks of run 8 (the children's names) between a name and its slot.
constexpr const wchar_t* kRun8Closings = L"(\x02\x08)*";
// A child slot and the father slot, with any text (no mark inside).
constexpr const wchar_t* kChildSlotAny = L"\x01[\u0385-\u03E7][^\x01\x02]*\x02[\u0385-\u03E7]";
constexpr const wchar_t* kFatherSlotAny = L"\x01\u0384[^\x01\x02]*\x02\u0384";
// The slots the composer wrote, still unmatched after the preparation.
constexpr const wchar_t* kUnmatchedSlots = L"\x01[\u0384-\u03E7](fff|zzz)\x02[\u0384-\u03E7]";
// The turn-back placeholder (or a note filled by an earlier pagination).
constexpr const wchar_t* kTurnBackNote = L"\x01\x03上接第[^\x01\x02]*\x02\x03\n";
constexpr const wchar_t* kTurnBackPlaceholder = L"\x01\x03上接第    页\x02\x03\n";
constexpr const wchar_t* kChartReference = L"见第\u3000\u3000\u3000\u3000\u3000\u3000\u3000页";

// The fathers of an entry: its parent and extra parents, an heir placeholder
// (承祧曾孙, then 承祧孙) replaced by its own parent.
std::vector<BookEntry*> FathersOf(const BookEntry* e) {
    std::vector<BookEntry*> fathers;
    auto add = [&](BookEntry* f) {
        if (f && f->displayName == L"承祧曾孙") f = f->parent;
        if (f && f->displayName == L"承祧孙") f = f->parent;
        if (f) fathers.push_back(f);
    };
    add(e->parent);
    for (BookEntry* f : e->extraParents) add(f);
    return fathers;
}

// Replaces the three units of the placeholder at the end of every match
// (opening mark, code, three units, closing mark, code) by with.
void MarkSlots(KRegExp& pattern, KString& text, const wchar_t* with) {
    int start = 0;
    while (start < text.GetLength() && pattern.Search(text.GetString(), start)) {
        const int end = pattern.matchEnd;
        for (int i = 0; i < 3; ++i) text.SetAt(end - 5 + i, with[i]);
        start = end;
    }
}

// The filler after a turn-back number, so that the note keeps its width.
const wchar_t* Filler(unsigned number) {
    if (number < 10) return L"   ";
    if (number < 100) return L"  ";
    if (number < 1000) return L" ";
    return L"";
}

bool Printed(const BookEntry* e) { return !e->nameOnly && !e->continuation; }

}  // namespace

void BookDocument::RemoveSpaces(wchar_t* text) {
    if (!text) return;
    wchar_t* out = text;
    for (const wchar_t* in = text; *in; ++in)
        if (*in != L' ' && *in != L'\u3000') *out++ = *in;
    *out = 0;
}

std::wstring BookDocument::NamePattern(const KString& name, bool removeAllSpaces) const {
    KString n = name;
    if (removeAllSpaces) {
        wchar_t* buffer = n.GetBuffer(n.GetLength());
        RemoveSpaces(buffer);
        n.ReleaseBuffer();
    } else {
        n.Remove(L'\u3000');
    }
    std::wstring pattern = KRegExp::Escape(n.GetString());
    pattern += GetNameSuffixKind(n) != 0 ? L"*" : L"[公祖]*";
    return pattern;
}

bool BookPaginator::TurnBackNotesWanted() const {
    const LayoutSettings& s = m_book.layout;
    return !m_book.source.FamilyTreeMode() && m_book.volumeId == -1 &&
           ((TurnBack(m_book.styleCode) && !s.Get(layout::kNoContinuationPageNumbers)) ||
            (s.Get(layout::kChartKind) == 3 && s.Get(layout::kChartEntryPageReference) != 0));
}

void BookPaginator::PreparePageReferences(bool waitListsCleared) {
    const LayoutSettings& s = m_book.layout;
    const bool autoSpace = s.Get(layout::kNameAutoSpace);
    if (!waitListsCleared)
        for (BookEntry* e = m_book.firstEntry; e; e = e->Next()) e->waitList.clear();
    if (s.Get(layout::kFatherChildPageNumbers)) {
        KRegExp pattern;
        for (BookEntry* e = m_book.firstEntry; e; e = e->Next()) {
            if (!Printed(e)) continue;
            const std::wstring child = m_book.NamePattern(e->displayName, autoSpace);
            for (BookEntry* f : FathersOf(e)) {
                if (pattern.Compile((child + kRun8Closings + L"\x01[\u0385-\u03E7]zzz\x02[\u0385-\u03E7]").c_str()))
                    MarkSlots(pattern, f->body, L"xxx");
                if (pattern.Compile(
                        (m_book.NamePattern(f->displayName, autoSpace) + L"\x01\u0384fff\x02\u0384").c_str()))
                    MarkSlots(pattern, e->body, L"yyy");
            }
        }
        // Slots whose relative is not printed go.
        KRegExp unmatched(kUnmatchedSlots);
        for (BookEntry* e = m_book.firstEntry; e; e = e->Next()) unmatched.RemoveAll(e->body);
    }
    if (s.Get(layout::kChartKind) == 3 && s.Get(layout::kChartEntryPageReference) != 0) {
        for (BookEntry* e = m_book.firstEntry; e; e = e->Next()) {
            if (!Printed(e)) continue;
            const int at = e->chartText.Find(L"见第");
            if (at >= 0) e->chartText = e->chartText.Left(at);
            e->chartText += kChartReference;
            e->crossReferenceComplete = 0;
        }
    }
    if (TurnBackNotesWanted()) {
        for (BookEntry* e = m_book.firstEntry; e; e = e->Next())
            if (e->level == 0 && !m_book.turnBackLinks.count(e->personId)) e->body.Replace(kTurnBackPlaceholder, L"");
    }
}

int BookPaginator::FillRelativePage(BookEntry* entry, BookEntry* relative, bool childSlot, HDC dc, int width,
                                    int height) {
    BookEntry* owner = childSlot ? relative : entry;
    const BookEntry* named = childSlot ? entry : relative;
    const BookEntry* numbered = childSlot ? entry : relative;
    std::wstring text = m_book.NamePattern(named->displayName, false);
    if (childSlot) text += kRun8Closings;
    text += childSlot ? kChildSlotAny : kFatherSlotAny;
    KRegExp pattern(text.c_str());
    if (!pattern.Search(owner->body.GetString())) return -1;
    // The slot's text lies between the opening mark with its code and the closing mark.
    const int close = pattern.matchEnd - 2;
    int open = close - 1;
    while (open > pattern.matchStart && owner->body.GetAt(open) != L'\x01') --open;
    const int from = open + 2;
    KString number;
    number.Format(L"%u", static_cast<unsigned>(m_book.PrintedPageNumber(numbered->page + m_book.pageOffset)));
    const KString old = owner->body.Mid(from, close - from);
    if (old == number) return -1;
    owner->body.ReplaceRange(from, close, number.GetString());
    // A text not placed yet takes the number when it is laid out.
    if (owner->page == -1) return -1;
    bool changed = false;
    if (owner->partCount > 0 && open < owner->PartStart(owner->partCount - 1) &&
        number.GetLength() != old.GetLength()) {
        changed = true;
    } else {
        const std::uint8_t spacing = m_book.lineSpacingPercent;
        m_book.lineSpacingPercent = static_cast<std::uint8_t>(owner->lineSpacing);
        const int extent = m_style.MeasureBodyEntryText(dc, width, height, owner);
        m_book.lineSpacingPercent = spacing;
        changed = extent != owner->measuredExtent;
    }
    if (!changed) return -1;
    const int page = owner->page;
    // The lineage-chart records before each lineage lose their numbering here
    // once those charts are paginated.
    ClearPlacementsFrom(page);
    return page;
}

int BookPaginator::FillPlacedPageNumbers(BookEntry* first, BookEntry* end, HDC dc, int width, int height) {
    for (BookEntry* e = first; e && e != end; e = e->Next()) {
        if (e->page == -1 || !Printed(e)) continue;
        for (BookEntry* f : FathersOf(e)) {
            int r = FillRelativePage(e, f, true, dc, width, height);
            if (r == -1) {
                if (f->page == -1) {
                    if (std::find(f->waitList.begin(), f->waitList.end(), e) == f->waitList.end())
                        f->waitList.push_back(e);
                } else {
                    r = FillRelativePage(e, f, false, dc, width, height);
                }
            }
            if (r != -1) return r;
        }
        for (BookEntry* w : e->waitList) {
            const int r = FillRelativePage(w, e, false, dc, width, height);
            if (r != -1) return r;
        }
    }
    return -1;
}

void BookPaginator::FillTurnBackNotes() {
    // The links stay in turnBackLinks, so that a repagination fills the notes
    // again (the pattern also matches a note filled before); each person's
    // first level-0 entry takes the note.
    std::set<std::uint32_t> done;
    KRegExp note(kTurnBackNote);
    for (BookEntry* e = m_book.firstEntry; e; e = e->Next()) {
        if (e->level != 0 || done.count(e->personId)) continue;
        const auto link = m_book.turnBackLinks.find(e->personId);
        if (link == m_book.turnBackLinks.end() || !link->second) continue;
        done.insert(e->personId);
        BookEntry* earlier = link->second;
        const unsigned here = static_cast<unsigned>(m_book.PrintedPageNumber(e->page + m_book.pageOffset));
        const unsigned there = static_cast<unsigned>(m_book.PrintedPageNumber(earlier->page + m_book.pageOffset));
        earlier->body.Format(L"\x01\x03世表详第%u页%ls\x02\x03", here, Filler(here));
        KString filled;
        filled.Format(L"\x01\x03上接第%u页%ls\x02\x03\n", there, Filler(there));
        if (note.Search(e->body.GetString())) e->body.ReplaceRange(note.matchStart, note.matchEnd, filled.GetString());
    }
}
