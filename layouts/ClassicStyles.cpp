// The lineage-body pages of the classic chart styles 欧式 (0), 吊线式 (1),
// 欧式后转式 (2) and 吊线后转式 (3): bands per generation level, a vertical
// column per person placed from the right, the generation column at the
// right edge, hanging lines in the 吊线 styles and the "提" mark of the
// carried-over entries in the 后转 styles.
//
// One walk serves both passes. Measuring keeps the free width of each band
// (its room: columns are placed from the right, so a band's room runs from
// the usable width's left end to the last column placed in it) and writes
// the placement of each entry; drawing follows the recorded pages, column
// positions and part starts only.
#include "layouts/ClassicStyles.h"

#include "book/BookDocument.h"
#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "layouts/detail/BodyText.h"
#include "layouts/detail/LayoutHolds.h"
#include "layouts/detail/ChartPageCommon.h"
#include "lineage/LineageTitles.h"
#include "printing/FormatRun.h"
#include "printing/PageLines.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

using layouts::Percent;

// The character count of a text (a surrogate pair counts once).
int CharCount(const KString& text) {
    // Counts UTF-16 units but skips each low surrogate that has a unit before it, so the top bar's
    // column arithmetic works in whole characters: three plain characters and one pair are five
    // units and give 4.
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text.GetString()[i];
        if (c >= 0xDC00 && c <= 0xDFFF && i > 0) continue;
        ++n;
    }
    return n;
}

// A setting's percent; 0 (never set) reads as 100 so that no pitch is 0.
int SpacingPercent(std::uint8_t stored) { return stored == 0 ? 100 : stored; }

using SelectedFont = layouts::PageFontHold;

// Sets the text colour for a scope and puts the earlier one back at its end. With a null device
// context both steps are skipped. Copying is deleted because a second owner would restore the
// colour twice.
struct TextColour {
    HDC dc;
    COLORREF old = 0;
    TextColour(HDC d, COLORREF c) : dc(d) {
        if (dc) old = ::SetTextColor(dc, c);
    }
    ~TextColour() {
        if (dc) ::SetTextColor(dc, old);
    }
    TextColour(const TextColour&) = delete;
    TextColour& operator=(const TextColour&) = delete;
};

}  // namespace

// The working state of one call of the page function.
struct ClassicStyle::PageWork : layouts::BandWalk {
    // 欧式 arranged by family: the generation each band shows (-1 none).
    // A family spliced under its father shows its own generations in the
    // bands it takes, beside a generation column of its own.
    bool family = false;
    // Indexed by band and sized when the page function starts. PlaceEntry and DrawEntry both
    // compare it with an entry's own generation to decide whether the entry needs a generation
    // column of its own, so both passes must relabel at the same entries.
    std::vector<int> generation;
    // The bands labelled as the block of e shows them (a new page, a new
    // lineage block).
    void LabelBlock(const BookEntry* e) {
        // The block's entry fixes the offset and the bands count on from it. With 5 bands, an
        // entry of generation 12 at level 2 labels the bands 10, 11, 12, 13 and 14.
        const int v = std::clamp<int>(e->level, 0, bands - 1);
        for (int b = 0; b < bands; ++b) generation[b] = e->generation - v + b;
    }
    // The family of e takes the bands v .. deepest: they show e's generation
    // and those below it, every other band shows none.
    void Relabel(const BookEntry* e, int v, int deepest) {
        // For an entry of generation 12 with v = 2 and deepest = 3, five bands become -1, -1, 12,
        // 13, -1. A later entry in a band marked -1 therefore counts as a family not shown.
        for (int b = 0; b < bands; ++b) generation[b] = b >= v && b <= deepest ? e->generation + b - v : -1;
    }
    // These three are worked out once per page, before the first entry, and both passes read them
    // from here. The generation column's width, the text's indent from the band top and the space
    // left of each finished entry must be equal in measuring and drawing.
    int generationWidth = 0;
    int indent = 0;
    int gap = 0;
    // The 支下 column of the last level-0 entry drawn (the top bar starts at it).
    int branchColumnWidth = 0;
};

ClassicStyle::ClassicStyle(BookDocument& book, PageStyle style)
    : doc(book), m_style(style), m_hanging(pagestyle::HangingLine(style)), m_carryOver(pagestyle::TurnBack(style)) {}

// The deepest band that e's family takes: its descendants are the entries
// that follow it deeper in the same block (a block spliced in below them
// begins at level 0 again, and the block e belongs to goes on at e's level
// or above).
static int FamilyDepth(const BookEntry* e, int v, int bands) {
    // Generation minus level is constant within one block, so a change of that offset ends the
    // family even where the level is still deeper. From level 1, generation 11, a following level
    // 2 of generation 12 belongs to the family, while a level 2 of generation 22 stops the walk.
    int deepest = v;
    const int offset = e->generation - e->level;
    for (const BookEntry* f = e->Next(); f && f->level > e->level && f->generation - f->level == offset; f = f->Next())
        deepest = std::max<int>(deepest, f->level);
    return std::min(deepest, bands - 1);
}

// A fixed width is stored in units of which 254 make an inch, so a setting of 127 gives half of
// UnitsPerInch. Without one the column follows the measured label width plus 1000. The separator
// line, drawn 100 thick, adds its own thickness.
int ClassicStyle::GenerationColumnWidth() const {
    const int fixed = doc.layout.Get(layout::kFixedGenerationBoxWidth);
    int g = fixed != 0 ? fixed * doc.UnitsPerInch / 254 : doc.generationLabelWidth + 1000;
    if (doc.layout.Get(layout::kVerticalSeparatorAfterGeneration)) g += 100;
    return g;
}

// The two settings add up: two character pitches at the current spacing for the hanging indent,
// one pitch at the body spacing setting for the sunk entry. The page function stores the sum
// before any entry is drawn, since DrawEntry changes charSpacingPercent for a while in the hanging
// styles.
int ClassicStyle::HangingIndent() const {
    int i = 0;
    if (doc.layout.Get(layout::kHangingIndent)) i = Percent(doc.bodyCellHeight, doc.charSpacingPercent * 2);
    if (doc.layout.Get(layout::kEntrySunkOneChar))
        i += Percent(doc.bodyCellHeight, SpacingPercent(doc.layout.Get(layout::kBodyCharSpacing)));
    return i;
}

// Gives the heights at which the lines of one band run, without changing the page rectangle. Both
// the entry's own lines and the lines that merely cross the page take their heights from here, so
// pieces drawn on neighbouring pages meet.
ClassicStyle::HangingHeights ClassicStyle::HangingLineHeights(const RECT& page, int band, int bands) {
    const LayoutSettings& s = doc.layout;
    RECT r = page;
    const int m = GetBandRect(band, &r, bands, false);
    const bool fatherAbove = s.Get(layout::kFatherRelationPlace) == 1 && !s.Get(layout::kNoFatherRelation);
    const int B = r.top - m;  // the band's top before its margin
    HangingHeights h;
    h.line = B - 320 - (fatherAbove ? 400 : 0);
    // The circle is centred half a character below the margin. With B = 10000, a margin of 1000
    // and a cell height of 1000 that is 11500; a name display of 1 lifts it by one cell to 10500,
    // and a father's line above lifts it by another 600.
    h.circle = B + m + doc.bodyCellHeight / 2;
    if (s.Get(layout::kNameDisplay) == 1) h.circle -= doc.bodyCellHeight;
    if (fatherAbove) h.circle -= 600;
    const int pen = std::max<int>(1, s.Get(layout::kHangingLineThickness));
    // Siblings are joined either at the circle's height, half a pen higher, or at the separate
    // line above the band. A pen of 30 and a circle at 11500 give 11485.
    h.sibling = s.Get(layout::kHangingLineOnCircle) ? h.circle - pen / 2 : h.line;
    return h;
}

// Narrows r to the inside of one band and returns the margin taken off at top and bottom. Callers
// get the band's outer edges back as top minus the result and bottom plus the result, so the
// rectangle and the margin have to be used as a pair. Left and right stay as they were.
int ClassicStyle::GetBandRect(int band, RECT* r, int bands, bool belowTitle) {
    if (!r) return 0;
    if (bands < 1) bands = 1;
    if (belowTitle) r->top += chartGenerationCellHeight + 1000;
    const int H = r->bottom - r->top;
    // Neighbouring bands are 100 apart, with no gap after the last. A height of 50400 with 5 bands
    // gives (50400 - 500 + 100) / 5 = 10000 per band, and band 2 starts 20200 below the top. A
    // height too small for the gaps gives 0 rather than a negative band.
    const int d = std::max(0, (H - bands * 100 + 100) / bands);
    r->top += band * (d + 100);
    r->bottom = r->top + d;
    int m = 1000;
    if (pagestyle::TraditionalTable(doc.styleCode) && !belowTitle) {
        const int c = doc.bodyCellHeight;
        const int p = Percent(c, SpacingPercent(doc.layout.Get(layout::kBodyCharSpacing)));
        // f is the part of a pitch that stands between two characters. The last character needs
        // none after it, which is why f is added to the band height before rows are counted.
        const int f = p - c;
        const int n = doc.layout.Get(layout::kEntryCharsPerLine);
        if (p <= 0) {
            m = 0;
        } else if (n > 0) {
            const int s = doc.layout.Get(layout::kEntrySunkOneChar) ? 1 : 0;
            // Centres the wanted number of rows. With a cell of 1000, a pitch of 1200 and a band
            // of 10000, 7 characters leave (10200 - 8400) / 2 = 900. For 9 characters the result
            // is negative, so the next line centres the rows that do fit: 10200 % 1200 = 600,
            // halved to 300.
            m = (f + d - p * (n + s)) / 2;
            if (m <= 0) m = ((f + d) % p) / 2;
        } else {
            // With no character count set, the remainder after whole rows is the margin to share
            // out. The same numbers give 600, so 300 at each end, or 1000 in the classic hanging
            // styles, which add 700 for their lines.
            m = (f + d) % p;
            m = pagestyle::ClassicHangingLine(doc.styleCode) ? m / 2 + 700 : m / 2;
        }
        // Lets the unused space behind the last character reach past the band. For that reason
        // bottom plus margin lies f below the band's edge in these tables.
        if (f > 0) r->bottom += f;
    }
    // A band lower than twice the margin leaves bottom above top. TextExtent tests for this and
    // reports that nothing was placed.
    r->top += m;
    r->bottom -= m;
    return m;
}

// Writes the labels of the bands from firstBand up to, but not including, endBand into a column
// whose right edge is r->right. The page function passes all bands, while DrawEntry passes just
// those a spliced family takes. r itself is not changed.
void ClassicStyle::DrawGenerationColumn(HDC dc, BookEntry* entry, RECT* r, bool rightLine, int firstBand, int endBand) {
    if (!dc || !entry || !r || !doc.generationFont) return;
    KString prefix, suffix;
    doc.LineageTitle(entry->lineageId, 6, prefix, &suffix);
    const int G = GenerationColumnWidth();
    const int left = r->right - G;
    const int bands = std::max<int>(1, doc.generationsPerTable);
    const bool separator = doc.layout.Get(layout::kVerticalSeparatorAfterGeneration);
    const bool framedTop = m_hanging && doc.layout.Get(layout::kGenerationBoxBorder) != 0 && !separator;
    const GenerationLabelSource labels{&doc.layout, doc.source.linking.firstGeneration,
                                       doc.source.linking.generationPoem};
    for (int i = std::max(0, firstBand); i < endBand && i < bands; ++i) {
        RECT band = *r;
        const int m = GetBandRect(i, &band, bands, false);
        KString label;
        // The label's generation is counted from the entry's own place: an entry of generation 12
        // at level 2 gives band 0 the generation 10 and band 4 the generation 14.
        FormatGenerationLabel(&label, labels, entry->generation + i - entry->level, true, 1,
                              doc.layout.Get(layout::kGenerationNumeralJoiner),
                              doc.layout.Get(layout::kGenerationPoemPlace) == 1, false, prefix.GetString(),
                              suffix.GetString());
        int size[2] = {0, 0};
        doc.MeasureText(doc.generationFont, label.GetString(), label.GetLength(), size);
        // A framed label hangs 2000 below the band's outer edge, hence the margin is taken off
        // again. Otherwise the measured label is centred in the band, less an allowance of 350.
        const int y = framedTop ? band.top + 1500 - m + 500 : (band.top + band.bottom - size[1] - 350) / 2;
        // The x passed is half the column plus half the label width, which is the right edge of a
        // label that is centred in the column.
        doc.DrawFramedLabel(dc, doc.generationFont, left + (G + doc.generationLabelWidth) / 2, y, label.GetString(),
                            label.GetLength(), true, nullptr);
    }
    if (separator) {
        DrawLine(dc, left, r->top, left, r->bottom, RGB(0, 0, 0), 100);
        if (rightLine) DrawLine(dc, r->right, r->top, r->right, r->bottom, RGB(0, 0, 0), 100);
    }
}

// Measures how much of the body from start fits the area, drawing nothing. The result is the width
// taken, and *consumed is the index of the first character left over. Callers read consumed equal
// to start as no progress and consumed at the full length as finished.
int ClassicStyle::TextExtent(const BookEntry* e, int start, const RECT& area, int* consumed) {
    const int length = e->body.GetLength();
    *consumed = length;
    // Without a body font *consumed stays at the full length, so the text counts as placed with no
    // width and the pagination can move on.
    if (start >= length || !doc.bodyFont) return 0;
    // Reached when the name column uses up the whole width or the margins use up the band.
    // Reporting start unchanged tells the caller that the text is still waiting.
    if (area.right <= area.left || area.bottom <= area.top) {
        *consumed = start;
        return 0;
    }
    // The current font is left set to the body font; a caller that goes on with another font has
    // to select it itself.
    doc.currentFont = doc.bodyFont;
    int size[2] = {0, 0};
    const int n = doc.DrawFormattedText(nullptr, e->body.GetString(), length, start, &area,
                                        doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                                        static_cast<int>(doc.formatRuns.size()), kTextMeasureOnly, size);
    *consumed = start + n;
    return size[0];
}

// Computes where the name, its heading and its labels stand in a band. It expects the rectangle
// already narrowed by GetBandRect together with the margin that call returned. Measuring, drawing
// and the hanging line from a father's name all ask it, so a change here moves all three alike.
ClassicStyle::NameBlock ClassicStyle::LayOutNameBlock(const BookEntry* e, const RECT& band, int m, int bands) {
    const LayoutSettings& s = doc.layout;
    NameBlock b;
    const bool fatherAbove = s.Get(layout::kFatherRelationPlace) == 1 && !s.Get(layout::kNoFatherRelation);
    // Three starting heights are possible: the band's outer edge, one margin lower, or one margin
    // and one character lower.
    b.nameTop = band.top - m;
    if (s.Get(layout::kNameDisplay) == 1) b.nameTop = band.top;
    if (s.Get(layout::kNameDisplay) == 2) b.nameTop = band.top + doc.bodyCellHeight;
    int size[2] = {0, 0};
    if (doc.nameFont) doc.MeasureText(doc.nameFont, e->displayName.GetString(), e->displayName.GetLength(), size);
    const int nameLength = size[1];
    if (s.Get(layout::kNoFatherRelation) && !s.Get(layout::kAdoptedKindWithoutRelation))
        b.label = ClassicRelationLabel(e->relationClass);
    // In the last band a personal name consisting of 提 is a mark and not a name. It is kept out of
    // the label heights here, and DrawEntry prints it near the band's foot instead.
    b.carried = !doc.source.FamilyTreeMode() && e->level == bands - 1 && Wide(e->personalName) == L"提";
    if (doc.smallBodyFont) {
        int ps[2] = {0, 0}, ls[2] = {0, 0};
        if (!e->personalName.IsEmpty() && !b.carried)
            doc.MeasureText(doc.smallBodyFont, e->personalName.GetString(), e->personalName.GetLength(), ps);
        if (!b.label.empty() && !fatherAbove)
            doc.MeasureText(doc.smallBodyFont, b.label.c_str(), static_cast<int>(b.label.size()), ls);
        b.personalHeight = ps[1];
        b.labelHeight = ls[1];
    }
    // The personal name has a gap of 500 above it and the relation label follows directly.
    // DrawEntry steps down by the same amounts, so the two must be changed together.
    const int labelsHeight = (b.personalHeight ? b.personalHeight + 500 : 0) + b.labelHeight;
    const int bandBottom = band.bottom + m;
    if (fatherAbove && !e->heading.IsEmpty() && Wide(e->heading) != L"失讳" && doc.fatherLineFont) {
        b.headingTop = b.nameTop - 600;
        // If the heading would start above the band's outer edge, it starts half a margin below
        // that edge instead, and the name moves down behind it.
        if (b.headingTop < band.top - m) b.headingTop = band.top - m / 2;
        // The heading is set in two columns and the first takes the odd character: 5 characters
        // split into 3 and 2. Measuring the longer half is therefore enough to find where the name
        // may begin.
        const int half = (e->heading.GetLength() + 1) / 2;
        int hs[2] = {0, 0};
        doc.MeasureText(doc.fatherLineFont, e->heading.GetString(), half, hs);
        b.nameTop = b.headingTop + hs[1] + doc.fatherLineFont->cellHeight + 500;
    }
    b.nameBottom = b.nameTop + nameLength;
    b.middle = !m_hanging && s.Get(layout::kNameDisplay) == 0 && !fatherAbove;
    // When name and labels together are too long, the labels keep their size and the name gets
    // what is left. With a band ending at 10000, labels of 1500, and a name from 1000 that is 8000
    // long, the name must end at 8500, and DrawEntry scales it to fit.
    if (b.nameBottom + labelsHeight > bandBottom) {
        b.squeezed = true;
        b.middle = false;
        b.nameBottom = bandBottom - labelsHeight;
    } else if (b.middle) {
        // Gives the lower end of a vertically centred name. In a band from 0 to 10000 a name 4000
        // long ends at (10000 + 4000) / 2 = 7000 and so starts at 3000.
        b.nameBottom = b.nameTop + (bandBottom - b.nameTop + nameLength) / 2;
    }
    b.labelsBottom = b.nameBottom + (b.personalHeight ? 500 + b.personalHeight : 0) + b.labelHeight;
    return b;
}

// Finds the free space under the name that the start of the body text may use; an empty rectangle
// means there is none. The centre moves the column sideways but changes neither its width nor its
// height, so the amount of text it takes does not depend on it.
RECT ClassicStyle::WrapColumn(const BookEntry* e, const NameBlock& block, const RECT& band, int centre) {
    RECT none = {0, 0, 0, 0};
    if (!doc.layout.Get(layout::kEntryAroundName) || e->body.IsEmpty() || block.carried) return none;
    const int pitch = Percent(doc.bodyCellHeight, SpacingPercent(doc.layout.Get(layout::kBodyCharSpacing)));
    const int width = doc.nameCellWidth + 200;
    RECT c = {centre - width / 2, block.labelsBottom, centre - width / 2 + width, band.bottom};
    const int rows = pitch > 0 ? (c.bottom - c.top) / pitch : 0;
    if (rows <= 0) return none;
    // The top moves down, so the rows end at the band's lower edge. With labels ending at 6500, a
    // bottom of 10000 and a pitch of 1200, two rows fit and the column begins at 7600.
    c.top = c.bottom - rows * pitch;  // a whole number of character rows
    return c;
}

// Returns the index at which the main text area takes over, 0 when there is no column under the
// name. Measuring and drawing both call it instead of storing the index, so the same line spacing
// must be in force in both.
int ClassicStyle::WrapEnd(const BookEntry* e, const RECT& column) {
    if (column.right <= column.left) return 0;
    int consumed = 0;
    TextExtent(e, 0, column, &consumed);
    return consumed;
}

// Returns the width the whole text would take if it had full bands to itself, added up over as
// many as it needs. -1 means the setting that asks for it is off; 0 means there is no text to
// measure.
int ClassicStyle::MeasureClassicEntryText(HDC, int width, int height, BookEntry* e) {
    if (!doc.layout.Get(layout::kFatherChildPageNumbers)) return -1;
    if (!e) return 0;
    if (doc.layout.Get(layout::kNoUnnamedMembers) && !m_hanging &&
        IsUnnamedMember(e->displayName, doc.layout.Get(layout::kNameAutoSpace)))
        return 0;
    if (e->body.IsEmpty()) return 0;
    RECT r = {0, 0, width, height};
    // Band 0 stands for any band here, because all of them get the same height and margin.
    GetBandRect(0, &r, doc.generationsPerTable, false);
    r.top += HangingIndent();
    // Each call measures one band's worth from at and hands back where the next one begins. If
    // nothing fits, it hands back at itself.
    return layouts::SumOfPasses(0, e->body.GetLength(), [&](int at, int* extent) {
        int next = at;
        *extent = TextExtent(e, at, r, &next);
        return next;
    });
}

const ClassicStyle::Relatives& ClassicStyle::RelativesOf(const BookEntry* e) {
    // The map is built for one entry list and recognised by its first entry. Code that alters
    // fathers, levels or order while keeping that first entry has to reset m_relativesOf, or the
    // old relations stay in use.
    if (m_relativesOf != doc.firstEntry) {
        m_relatives.clear();
        m_relativesOf = doc.firstEntry;
        // Keys: lineage block and person id; a later entry of the same person
        // (a repeat in a later block) replaces the earlier one.
        std::map<std::pair<int, std::uint32_t>, BookEntry*> byPerson;
        // Holds the latest child seen of each father within a lineage block, so the next child met
        // can be linked to it in both directions.
        std::map<std::pair<int, int>, BookEntry*> lastChild;
        // A single forward walk is enough because a father is looked up among the entries already
        // passed. An entry whose father comes later in the list gets no father here.
        for (BookEntry* x = doc.firstEntry; x; x = x->Next()) {
            Relatives& rel = m_relatives[x];
            if (x->fatherId > 0) {
                auto f = byPerson.find({x->lineageId, static_cast<std::uint32_t>(x->fatherId)});
                // A father counts only when he stands exactly one level higher; a match at another
                // level leaves the entry without one for the lines.
                if (f != byPerson.end() && f->second->level + 1 == x->level) rel.father = f->second;
                auto s = lastChild.find({x->lineageId, x->fatherId});
                // Continuation entries get their father but stay out of the sibling chain, since
                // the page function gives them no column that a line could reach.
                if (s != lastChild.end() && s->second->level == x->level && !x->continuation) {
                    rel.previousSibling = s->second;
                    // The sibling was entered in the map when the walk passed it, so this finds an
                    // existing element and the reference rel is not disturbed.
                    m_relatives[s->second].nextSibling = x;
                }
                if (!x->continuation) lastChild[{x->lineageId, x->fatherId}] = x;
            }
            byPerson[{x->lineageId, x->personId}] = x;
        }
    }
    // Entries outside the list get an empty result, so callers can test the pointers without
    // checking for the entry first.
    static const Relatives kNone;
    auto it = m_relatives.find(e);
    return it == m_relatives.end() ? kNone : it->second;
}

// ---- measuring -------------------------------------------------------------------------------

void ClassicStyle::LayOutContinuation(PageWork& w, BookEntry* e) {
    const int v = std::clamp<int>(e->level, 0, w.bands - 1);
    // An entry first placed on page 5 has k = 2 on page 7 and continues at PartStart(1), the index
    // recorded when page 6 was measured.
    const int k = w.page - e->page;  // this page is the k-th after the entry's first
    const int start = e->PartStart(k - 1);
    if (start < 0) return;
    RECT area = w.rect;
    const int m = GetBandRect(v, &area, w.bands, false);
    (void)m;
    // The text has the full width less 500 on either side, the same free width every band starts
    // with on a new page.
    area.left = w.rect.left + 500;
    area.right = w.rect.right - 500;
    area.top += w.indent;
    if (w.measuring) {
        int next = start;
        const int extent = TextExtent(e, start, area, &next);
        e->SetPosition(k, extent);
        // The text still goes on. partCount is a 16-bit value that is about to become k + 1, so k
        // has to stay below 32767; at that limit the text is ended.
        if (next < e->body.GetLength() && next > start && k < 0x7FFF) {
            // Part start k is where the following page takes up the text. Raising partCount makes
            // the page function call this method again there.
            e->SetPartStart(k, next);
            e->partCount = static_cast<std::int16_t>(k + 1);
            w.room[v] = 0;
        } else if (next <= start && next < e->body.GetLength()) {
            // Not one character fits in the band: the text stops here rather
            // than running on over pages that place nothing.
            e->SetPartStart(k, -1);
            w.room[v] = 0;
        } else {
            // The last part has been reached. What it leaves free in the band is open to the next
            // entries of this page.
            e->SetPartStart(k, -1);
            w.room[v] -= extent + w.gap;
        }
        return;
    }
    doc.currentFont = doc.bodyFont;
    SelectedFont font(doc, w.dc, doc.bodyFont);
    int size[2] = {0, 0};
    doc.DrawFormattedText(w.dc, e->body.GetString(), e->body.GetLength(), start, &area,
                          doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                          static_cast<int>(doc.formatRuns.size()), kTextNoClip, size);
    // Marks the band as occupied, which keeps DrawPassingLines from drawing a second line through
    // it.
    w.used[v] = 1;
    if (m_hanging && v >= 1) {
        const Relatives& rel = RelativesOf(e);
        // The continued text fills the place between two siblings, so their joining line has to
        // cross this page from edge to edge when the next sibling stands on another one.
        if (rel.nextSibling && rel.nextSibling->page != w.page) {
            const int pen = std::max<int>(1, doc.layout.Get(layout::kHangingLineThickness));
            const int y = HangingLineHeights(w.rect, v, w.bands).sibling;
            DrawLine(w.dc, w.rect.left, y, w.rect.right, y, doc.layout.Get(layout::kHangingLineColour), pen);
        }
    }
}

// The largest line spacing below the entry's own at which its text from start
// fits the area whole (its extent in *extent); -1 when none does.
int ClassicStyle::LargestFittingSpacing(const BookEntry* e, int start, const RECT& area, int* extent) {
    // A binary search, which relies on narrower spacing fitting whenever wider spacing does. For
    // an entry at 150 it tries 124 first, then 137 if that fits or 111 if not. An entry at 100 or
    // less leaves nothing to try and gives -1.
    const int length = e->body.GetLength();
    const int saved = doc.lineSpacingPercent;
    int lo = 100, hi = e->lineSpacing - 1, best = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        doc.lineSpacingPercent = static_cast<std::uint8_t>(mid);
        int all = 0;
        const int measured = TextExtent(e, start, area, &all);
        if (all >= length) {
            best = mid;
            *extent = measured;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // TextExtent reads the spacing from the document, so the trial value must be taken back before
    // anyone else measures.
    doc.lineSpacingPercent = static_cast<std::uint8_t>(saved);
    return best;
}

// Steps of placing one entry while measuring; false ends the page before it.
bool ClassicStyle::PlaceEntry(PageWork& w, BookEntry* e) {
    const LayoutSettings& s = doc.layout;
    const int v = std::clamp<int>(e->level, 0, w.bands - 1);
    int r = w.room[v];
    // A result of false stops the page function's walk, and the entry becomes the first one of the
    // next page.
    if (r <= 0) return false;
    // The bands below: the column may not stand right of a column already there.
    int deepest = w.bands - 1;
    // Follows the entries only as long as each is deeper than the one before, that is, down the
    // line of first children. Bands below that depth are left out of the test, so a childless
    // entry may stand over columns already placed further down.
    if (m_hanging && s.Get(layout::kChildlessIndent)) {
        int d = e->level;
        for (const BookEntry* f = e->Next(); f && f->level > d; f = f->Next()) d = f->level;
        deepest = std::min(deepest, d);
    }
    // A family whose generations the band does not show stands left of
    // every column of the page, in all bands, behind a generation column.
    const bool relabel = w.family && w.generation[v] != e->generation;
    const int from = relabel ? 0 : v + 1;
    for (int b = from; b <= deepest; ++b)
        if (w.room[b] <= 0) return false;
    // The least room passes down through the bands. Starting from 6000 with rooms of 5000, 3000
    // and 4000 below, these become 5000, 3000 and 3000, and the entry itself is placed at 3000.
    // That keeps descendants from standing right of it.
    for (int b = from; b <= deepest; ++b) {
        r = std::min(r, w.room[b]);
        w.room[b] = r;
    }
    // Photos, the 支下 and 祖辈列表 columns, the name column.
    const int P = layouts::PhotosWidth(doc, e);
    int X = 0;
    if (v == 0) {
        // When both extra columns are printed they share 600 of their spacing. DrawEntryColumns
        // takes those 600 off the other column, but the sum is the same, and it has to stay so for
        // the name to land where it was measured.
        const bool branch = s.Get(layout::kPrintBranchInfo) && !e->zhixiaText.IsEmpty();
        if (branch) X += doc.bodyCellWidth + 1200;
        if (s.Get(layout::kAncestorListDepth) && !e->ancestorLines.empty())
            X += doc.nameCellWidth + 1200 - (branch ? 600 : 0);
    }
    const bool fatherAbove = s.Get(layout::kFatherRelationPlace) == 1 && !s.Get(layout::kNoFatherRelation);
    const int fatherCell = doc.fatherLineFont ? doc.fatherLineFont->cellWidth : doc.nameCellWidth;
    // Z is everything the entry needs apart from its text. Its name part, with or without the two
    // heading columns, must equal nameWidth in DrawEntry.
    int Z = P + X + doc.nameCellWidth + 1000;
    if (fatherAbove) Z = std::max(Z, P + X + 2 * fatherCell + 1000);
    if (relabel) {
        // The family's generation column is taken off before the entry is placed, so it ends up to
        // the right of the entry. The bands the family uses then start from the reduced room, and
        // since they are relabelled, the descendants do not ask for another column.
        r -= w.generationWidth;
        const int through = FamilyDepth(e, v, w.bands);
        w.Relabel(e, v, through);
        for (int b = v; b <= through; ++b) w.room[b] = r;
    }
    // With automatic line spacing, a name column may overrun the remaining room by up to one body
    // character before the page is given up.
    const int slack = s.Get(layout::kAutoLineSpacing) ? doc.bodyCellWidth : 0;
    if (r + slack < Z) return false;
    int T = 0;
    if (v == 0 && !e->topBarText.IsEmpty()) {
        const int mode = s.Get(layout::kTopBarText);
        const int chars = CharCount(e->topBarText);
        // The modes from 6 up apply regardless of the father's line, the modes 0 to 2 only while
        // its place is 0. DrawTopBar repeats this condition, and the two have to agree or a bar is
        // drawn for which no room was kept.
        const bool counts = mode >= 6 || (mode <= 2 && s.Get(layout::kFatherRelationPlace) == 0);
        int columns = 0;
        if (counts && (mode == 0 || mode == 6)) columns = chars;
        // The column counts round up. Seven characters need 7 columns at one per column, (7 + 1) /
        // 2 = 4 at two, and (7 + 4) / 5 = 2 at five.
        if (counts && (mode == 1 || mode == 7)) columns = (chars + 1) / 2;
        if (counts && (mode == 2 || mode == 8)) columns = (chars + 4) / 5;
        T = columns * (doc.topBandFont ? doc.topBandFont->cellWidth : 0);
        if (r < T) return false;
    }
    // Place it and lay out its text.
    e->columnPosition = r;
    e->page = w.page;
    // Clears what an earlier pagination may have left, so that an entry that now fits whole is not
    // continued on the next page.
    e->partCount = 0;
    e->SetPartStart(0, -1);
    e->measuredExtent = MeasureClassicEntryText(w.dc, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top, e);
    RECT area = w.rect;
    const int margin = GetBandRect(v, &area, w.bands, false);
    // The name block needs the band as GetBandRect returned it; the copy is taken before the text
    // area is narrowed and indented.
    const RECT band = area;
    area.left = w.rect.left + 500;
    // The text gets what the fixed columns leave. With r = 20000 and Z = 4000 it runs from 500 to
    // 16500 right of the page's left edge.
    area.right = w.rect.left + 500 + r - Z;
    area.top += w.indent;
    const int length = e->body.GetLength();
    int start = 0;  // after the part under the name
    if (s.Get(layout::kEntryAroundName)) {
        // Repeats the position DrawEntry reaches after its extra columns, so the column under the
        // name is the same one in both passes.
        const int right = w.rect.left + 500 + r - X;
        const int nameWidth = Z - P - X;
        const NameBlock block = LayOutNameBlock(e, band, margin, w.bands);
        start = WrapEnd(e, WrapColumn(e, block, band, right - nameWidth / 2));
    }
    int consumed = start;
    const int E = TextExtent(e, start, area, &consumed);
    // The entry stands here: its band keeps roomLeft, the lower bands lose
    // what a level-0 entry's extra columns take.
    auto finish = [&](int extent, int roomLeft) {
        e->SetPosition(0, extent);
        // The first entry placed on the page is reported to the caller. Until then *w.state is
        // null, which also serves below as the test for an empty page.
        if (!*w.state) *w.state = e;
        w.room[v] = roomLeft;
        if (v == 0 && X > 0)
            for (int b = 1; b < w.bands; ++b) w.room[b] -= X;
        return true;
    };
    // At level 0 the top bar may be wider than the entry beneath it, and the wider of the two
    // counts. With r = 20000, T = 9000, Z + E = 7000 and a gap of 1500, the room left is 9500.
    if (consumed >= length) return finish(E, v >= 1 ? r - Z - E - w.gap : r - std::max(T, Z + E) - w.gap);
    if (s.Get(layout::kAutoLineSpacing)) {
        // Tests whether the remaining text would fit into one full-width band of a following page.
        // Only such a short remainder is worth closing up the lines or moving the entry; a longer
        // text is split straight away.
        RECT whole = band;
        whole.left = w.rect.left;
        whole.right = w.rect.right;
        whole.top += w.indent;
        int rest = consumed;
        TextExtent(e, consumed, whole, &rest);
        if (rest >= length) {
            int bestExtent = 0;
            const int best = LargestFittingSpacing(e, start, area, &bestExtent);
            if (best >= 0) {
                // The narrower spacing is stored in the entry, because the drawing pass sets the
                // document's spacing from it. The text now fills its area, so the band has no room
                // left.
                e->lineSpacing = static_cast<std::int16_t>(best);
                return finish(bestExtent, 0);
            }
            // A child that directly follows its parent in the list stays on the page with it, even
            // if its text must then be split.
            const bool firstChild = e->parent && e->parent->next == e;
            // The entry moves whole to the next page, unless nothing else
            // stands on this one: then it is split, so that every page places
            // something.
            if ((v == 0 || !firstChild) && *w.state) {
                // Takes back the placement made above. The next page measures the entry afresh,
                // and the drawing pass stops at an entry whose page is -1.
                e->columnPosition = -1;
                e->page = -1;
                e->measuredExtent = 0;
                return false;
            }
        }
    }
    // The text runs on over the following pages.
    e->SetPartStart(0, consumed);
    // One further part is promised here; LayOutContinuation raises the count when more are needed.
    // A split text also returns to its default spacing, since closing up its lines no longer saves
    // a page.
    e->partCount = 1;
    e->lineSpacing = e->defaultLineSpacing;
    return finish(E, 0);
}

// ---- drawing ---------------------------------------------------------------------------------

void ClassicStyle::DrawHangingLines(PageWork& w, BookEntry* e, int x) {
    const LayoutSettings& s = doc.layout;
    const int v = std::clamp<int>(e->level, 0, w.bands - 1);
    const bool firstColumn = s.Get(layout::kHangingLineFirstColumn);
    // Founders have no father to hang from, so level 0 gets a line only when the setting asks for
    // one in the first column.
    if (v == 0 && !firstColumn) return;
    const COLORREF colour = s.Get(layout::kHangingLineColour);
    const int pen = std::max<int>(1, s.Get(layout::kHangingLineThickness));
    const bool onCircle = s.Get(layout::kHangingLineOnCircle);
    const bool fatherAbove = s.Get(layout::kFatherRelationPlace) == 1 && !s.Get(layout::kNoFatherRelation);
    const HangingHeights heights = HangingLineHeights(w.rect, v, w.bands);
    const int yH = heights.line, yC = heights.circle;
    const Relatives& rel = RelativesOf(e);
    // Works out the name centre of another entry on the same page from its stored column position.
    // It is used only after checking that the entry's page is this one.
    auto centreOf = [&](const BookEntry* o) {
        const int w0 = std::max(doc.nameCellWidth + 1000,
                                fatherAbove ? 2 * (doc.fatherLineFont ? doc.fatherLineFont->cellWidth : 0) + 1000 : 0);
        return w.rect.left + 500 + o->columnPosition - w0 / 2;
    };
    if (v == 0) {
        DrawLine(w.dc, x, w.rect.top, x, yC, colour, pen);
    } else if (!rel.previousSibling) {
        // The first child: down from under the father's name and its labels,
        // where the father's name block ends.
        int from = yH;
        if (rel.father && rel.father->page == w.page) {
            RECT fb = w.rect;
            const int fm = GetBandRect(std::clamp<int>(rel.father->level, 0, w.bands - 1), &fb, w.bands, false);
            const NameBlock father = LayOutNameBlock(rel.father, fb, fm, w.bands);
            // The line starts 500 below the father's labels but not below the circle, so a long
            // name block cannot turn it upwards. With the father on another page it starts at the
            // sibling line's height.
            from = std::min<int>(yC, father.labelsBottom + 500);
        }
        DrawLine(w.dc, x, from, x, yC, colour, pen);
    } else if (onCircle) {
        const BookEntry* p = rel.previousSibling;
        // Siblings run from right to left, so the line goes right to the near edge of the previous
        // circle, whose half width is 420. A sibling on an earlier page is reached by running to
        // the page's right edge, where that page's line left off.
        const int to = p->page == w.page ? centreOf(p) - 420 : w.rect.right;
        DrawLine(w.dc, x, yC - pen / 2, to, yC - pen / 2, colour, pen);
    } else {
        // In this form the child hangs from a line above the band, which leads right to the
        // father's centre, or to the page edge if he is not on this page.
        DrawLine(w.dc, x, yH, x, yC, colour, pen);
        const int to = rel.father && rel.father->page == w.page ? centreOf(rel.father) : w.rect.right;
        DrawLine(w.dc, x, yH, to, yH, colour, pen);
    }
    // The sibling line leaves through the left edge when the next sibling follows on a later page.
    // It uses the same height as the lines drawn on the pages between.
    if (rel.nextSibling && rel.nextSibling->page > w.page)
        DrawLine(w.dc, x, heights.sibling, w.rect.left, heights.sibling, colour, pen);
    // The circle of the child.
    KGdiObject circlePen(::CreatePen(PS_SOLID, pen, colour));
    // Selected after the pen object is created and therefore released before it: GDI must not
    // delete a pen that is still selected. The white brush makes the circle cover the line ends,
    // so it has to be drawn after them.
    KSelectObject selectedPen(w.dc, circlePen.Object());
    KSelectObject brush(w.dc, ::GetStockObject(WHITE_BRUSH));
    ::Ellipse(w.dc, x - 420, yC - 500, x + 420, yC + 420);
}

// Joins siblings across a page on which their band is empty. The argument is the entry at which
// the page stopped; at the end of the list it is null and nothing is drawn.
void ClassicStyle::DrawPassingLines(PageWork& w, BookEntry* after) {
    if (!m_hanging) return;
    const COLORREF colour = doc.layout.Get(layout::kHangingLineColour);
    const int pen = std::max<int>(1, doc.layout.Get(layout::kHangingLineThickness));
    for (int b = w.bands - 1; b >= 1; --b) {
        if (w.used[b]) continue;
        // Skips everything deeper than the band. If the next entries have levels 4, 3, 2, band 2
        // is crossed by a line; with levels 4, 1 the sibling group has ended and no line is due.
        // An entry of another lineage block ends it too.
        const BookEntry* f = after;
        while (f && f->level > b) f = f->Next();
        if (!f || f->level != b || f->lineageId != doc.lastLineageId) continue;
        const int y = HangingLineHeights(w.rect, b, w.bands).sibling;
        DrawLine(w.dc, w.rect.left + 50, y, w.rect.right + 75, y, colour, pen);
    }
}

// Level 0: the 祖辈列表 and the 支下 columns at the right end of the column;
// right moves left past them.
void ClassicStyle::DrawEntryColumns(PageWork& w, BookEntry* e, int& right) {
    const LayoutSettings& s = doc.layout;
    HDC dc = w.dc;
    const int v = std::clamp<int>(e->level, 0, w.bands - 1);
    // Reset for every entry, because DrawTopBar adds this width to find the right end of the bar.
    w.branchColumnWidth = 0;
    if (v == 0) {
        const bool ancestors = s.Get(layout::kAncestorListDepth) && !e->ancestorLines.empty();
        if (ancestors && doc.nameFont) {
            const int x = right - 600;
            SelectedFont f(doc, dc, doc.nameFont);
            // One ancestor line stands in each band, and lines beyond the number of bands are not
            // printed.
            for (int i = 0; i < w.bands && i < static_cast<int>(e->ancestorLines.size()); ++i) {
                RECT b = w.rect;
                const int bm = GetBandRect(i, &b, w.bands, false);
                int y = b.top - bm;
                if (i == 0 && doc.bodyFont) {
                    SelectedFont circle(doc, dc, doc.bodyFont);
                    // The circle is set in the smaller body font, so it is shifted by half the
                    // difference in width. The y it returns lets the first ancestor's text follow
                    // beneath it.
                    y = doc.DrawVerticalText(dc, x - (doc.nameCellWidth - doc.bodyCellWidth) / 2, y, L"○", 1);
                }
                doc.DrawVerticalText(dc, x, y, e->ancestorLines[i].GetString(), e->ancestorLines[i].GetLength());
            }
            right -= doc.nameCellWidth + 1200;
        }
        if (s.Get(layout::kPrintBranchInfo) && !e->zhixiaText.IsEmpty() && doc.bodyFont) {
            RECT b0 = w.rect;
            const int bm = GetBandRect(0, &b0, w.bands, false);
            SelectedFont f(doc, dc, doc.bodyFont);
            doc.DrawVerticalText(dc, right - 600, b0.top - bm, e->zhixiaText.GetString(), e->zhixiaText.GetLength());
            // The 600 saved when both columns are printed comes off here, where PlaceEntry takes
            // it off the ancestor column; the totals agree.
            w.branchColumnWidth = doc.bodyCellWidth + 1200 - (ancestors ? 600 : 0);
            right -= w.branchColumnWidth;
        }
    }
}

// The top bar of a level-0 entry, over the columns right of right.
void ClassicStyle::DrawTopBar(PageWork& w, const BookEntry* e, int right) {
    const LayoutSettings& s = doc.layout;
    HDC dc = w.dc;
    const int v = std::clamp<int>(e->level, 0, w.bands - 1);
    if (v == 0 && !e->topBarText.IsEmpty() && doc.topBandFont) {
        const int mode = s.Get(layout::kTopBarText);
        const bool counts = mode >= 6 || (mode <= 2 && s.Get(layout::kFatherRelationPlace) == 0);
        const int cell = doc.topBandFont->cellWidth, cellH = doc.topBandFont->cellHeight;
        SelectedFont f(doc, dc, doc.topBandFont);
        if (counts && (mode == 0 || mode == 6)) {
            std::wstring reversed;
            const std::wstring text = Wide(e->topBarText);
            // The bar is one row read from right to left, so the characters are reversed before
            // being written left to right. The two units of a surrogate pair keep their order, as
            // swapping them would destroy the character.
            for (size_t i = text.size(); i > 0;) {
                --i;
                if (i > 0 && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
                    reversed += text[i - 1];
                    reversed += text[i];
                    --i;
                } else {
                    reversed += text[i];
                }
            }
            const int chars = CharCount(e->topBarText);
            const int y = (doc.topBandHeight - cellH) / 2 + w.rect.top - doc.topBandHeight - 100;
            // The row ends 1000 short of the right end of the entry's columns. If it is too long
            // for that, it starts 200 inside the page's left edge instead.
            const int x0 = std::max<int>(w.rect.left + 200, right + w.branchColumnWidth - chars * cell - 1000);
            doc.TextOut(dc, x0, y, reversed.c_str(), static_cast<int>(reversed.size()), nullptr);
        } else if (counts && (mode == 1 || mode == 7 || mode == 2 || mode == 8)) {
            const int per = (mode == 1 || mode == 7) ? 2 : 5;
            const std::wstring text = Wide(e->topBarText);
            const int chars = CharCount(e->topBarText);
            const int rows = std::min(per, chars);
            // Centres the columns in the bar's height by the tallest of them; a text shorter than
            // one full column is centred by its own length.
            const int y0 = w.rect.top - doc.topBandHeight - 100 + (doc.topBandHeight - rows * cellH) / 2;
            int cx = right + w.branchColumnWidth - cell - 1000, row = 0;
            for (size_t i = 0; i < text.size();) {
                const int units = (i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF) ? 2 : 1;
                // An ideographic space takes up its row without being drawn, so it can be used to
                // push characters down.
                if (text[i] != L'\u3000') doc.TextOut(dc, cx, y0 + row * cellH, text.c_str() + i, units, nullptr);
                i += units;
                // A full column sends the next character to the top of the column on its left.
                // Seven characters at five per column give one of 5 and one of 2.
                if (++row == per) {
                    row = 0;
                    cx -= cell;
                }
            }
        }
    }
}

// Draws an entry at the column position that measuring recorded, working leftwards: extra columns,
// name, photos, then text. Every width subtracted on the way must match what PlaceEntry reserved.
void ClassicStyle::DrawEntry(PageWork& w, BookEntry* e) {
    const LayoutSettings& s = doc.layout;
    HDC dc = w.dc;
    const int v = std::clamp<int>(e->level, 0, w.bands - 1);
    const bool fatherAbove = s.Get(layout::kFatherRelationPlace) == 1 && !s.Get(layout::kNoFatherRelation);
    const int fatherCell = doc.fatherLineFont ? doc.fatherLineFont->cellWidth : doc.nameCellWidth;
    int nameWidth = doc.nameCellWidth + 1000;
    if (fatherAbove) nameWidth = std::max(nameWidth, 2 * fatherCell + 1000);
    int right = w.rect.left + 500 + e->columnPosition;
    RECT band = w.rect;
    const int m = GetBandRect(v, &band, w.bands, false);

    DrawEntryColumns(w, e, right);
    // A family that the bands did not show: its own generation column to
    // the right of its column, over the bands it takes.
    if (w.family && w.generation[v] != e->generation) {
        // Relabelling here repeats the step made in measuring. Without it each descendant in the
        // list would find its generation missing and draw a column again.
        const int through = FamilyDepth(e, v, w.bands);
        w.Relabel(e, v, through);
        RECT column = w.rect;
        column.right = w.rect.left + e->columnPosition + w.generationWidth + 1000;
        DrawGenerationColumn(dc, e, &column, false, v, through + 1);
    }
    const int x = right - nameWidth / 2;  // the centre of the name column

    DrawTopBar(w, e, right);

    // The name, its labels and the marks.
    const NameBlock block = LayOutNameBlock(e, band, m, w.bands);
    // The lines and the circle come before the name, because the circle is filled white and would
    // cover it.
    if (m_hanging) DrawHangingLines(w, e, x);
    const int savedSpacing = doc.charSpacingPercent;
    // Names and labels in the hanging styles are set without extra spacing. The document's value
    // is shared, so it has to be back in place before the body text is drawn; no path leaves the
    // method in between.
    if (m_hanging) doc.charSpacingPercent = 100;
    const int bandBottom = band.bottom + m;
    if (block.headingTop >= 0) {
        const std::wstring heading = Wide(e->heading);
        const size_t half = (heading.size() + 1) / 2;
        SelectedFont f(doc, dc, doc.fatherLineFont);
        const int xr = x + fatherCell;
        doc.DrawVerticalText(dc, xr, block.headingTop, heading.c_str(), static_cast<int>(half));
        // The second half of the heading goes one cell to the left, following the right-to-left
        // order of columns. The split matches the one whose height LayOutNameBlock measured.
        doc.DrawVerticalText(dc, xr - fatherCell, block.headingTop, heading.c_str() + half,
                             static_cast<int>(heading.size() - half));
    }
    if (doc.nameFont) {
        TextColour red(dc, doc.redNamesNow ? RGB(255, 0, 0) : RGB(0, 0, 0));
        if (block.squeezed) {
            // A name too long for its band is scaled into the height left above its labels, and
            // skipped when the labels leave none.
            RECT squeeze = {x - doc.nameCellWidth / 2, block.nameTop, x + doc.nameCellWidth / 2, block.nameBottom};
            if (squeeze.bottom > squeeze.top)
                doc.DrawTextScaled(dc, doc.nameFont, e->displayName.GetString(), e->displayName.GetLength(), &squeeze);
        } else {
            SelectedFont f(doc, dc, doc.nameFont);
            doc.currentFont = doc.nameFont;
            RECT nameRect = {right - nameWidth, block.nameTop, right, bandBottom};
            const unsigned flags = kTextCentre | kTextSingleLine | kTextNoClip | (block.middle ? kTextMiddle : 0);
            doc.DrawTextInRect(dc, e->displayName.GetString(), e->displayName.GetLength(), &nameRect, flags, nullptr);
        }
    }
    if (doc.smallBodyFont) {
        SelectedFont f(doc, dc, doc.smallBodyFont);
        const int sx = x + doc.smallBodyFont->cellWidth / 2;
        int y = block.nameBottom;
        if (block.personalHeight) {
            doc.DrawVerticalText(dc, sx, y + 500, e->personalName.GetString(), e->personalName.GetLength());
            y += 500 + block.personalHeight;
        }
        if (block.labelHeight)
            doc.DrawVerticalText(dc, sx, y, block.label.c_str(), static_cast<int>(block.label.size()));
    }
    if (m_carryOver && doc.bodyFont && (block.carried || (e->nameOnly && !s.Get(layout::kContinuationWithoutTi)))) {
        // The mark normally stands two characters above the band's foot. If the labels reach that
        // far it moves one character down, and if that is still too high, to the foot itself.
        int y = bandBottom - 2 * doc.bodyCellHeight;
        if (y < block.labelsBottom) y = bandBottom - doc.bodyCellHeight;
        if (y < block.labelsBottom) y = bandBottom;
        TextColour colour(dc, s.Get(layout::kHangingLineColour));
        SelectedFont f(doc, dc, doc.bodyFont);
        doc.DrawVerticalText(dc, x + doc.bodyCellWidth / 2, y, L"提", 1);
    }
    doc.charSpacingPercent = static_cast<std::uint8_t>(savedSpacing);

    // Photos, then the text.
    RECT area = band;
    area.left = w.rect.left + 500;
    area.right = right - nameWidth;
    const std::uint32_t photo = static_cast<std::uint32_t>(s.Get(layout::kPhotoSize));
    if (photo != 0) {
        // The setting packs two values into 32 bits; the upper 16 are the photo height.
        const int ph = static_cast<int>(photo >> 16);
        // The first photo stands next to the name and the second to its left. Each moves the right
        // edge of the text area, so the text starts beyond them.
        for (PrintImage* image : {e->photo1, e->photo2}) {
            if (!image) continue;
            const int width = layouts::PhotoPrintWidth(doc, e, image);
            const int top =
                m_style == PageStyle::kHangingLineTurnBack ? block.nameTop : (band.top + band.bottom - ph) / 2;
            const int left = area.right - width;  // the 500 it takes stands between it and the text
            layouts::DrawEntryPhoto(doc, dc, left, top, width, ph, image);
            area.right -= width + 500;
        }
    }
    area.top += w.indent;
    if (doc.bodyFont && !e->body.IsEmpty()) {
        const FormatRun* runs = doc.formatRuns.empty() ? nullptr : doc.formatRuns.data();
        const int runCount = static_cast<int>(doc.formatRuns.size());
        doc.currentFont = doc.bodyFont;
        SelectedFont f(doc, dc, doc.bodyFont);
        // The first part under the name, the rest in the text area.
        const RECT wrap = WrapColumn(e, block, band, x);
        // Found anew with the same block, band and centre as in measuring, so the main area begins
        // at the character where its measurement began.
        const int start = WrapEnd(e, wrap);
        if (start > 0)
            doc.DrawFormattedText(dc, e->body.GetString(), e->body.GetLength(), 0, &wrap, runs, runCount, kTextNoClip,
                                  nullptr);
        doc.currentFont = doc.bodyFont;
        if (area.right > area.left && start < e->body.GetLength())
            doc.DrawFormattedText(dc, e->body.GetString(), e->body.GetLength(), start, &area, runs, runCount,
                                  kTextNoClip, nullptr);
    }
    w.used[v] = 1;
}

// ---- the page function -------------------------------------------------------------------------

BookEntry* ClassicStyle::LayoutClassicPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    // Handles one page and returns the entry at which the next page begins, or null when the list
    // is finished. In measuring, an entry whose text runs on is passed over and picked up again
    // through its page and partCount. *rect loses the width of a repeated generation column.
    if (state) *state = nullptr;
    if (!first || !rect) return nullptr;
    const LayoutSettings& s = doc.layout;
    PageWork w;
    if (!w.Begin(doc, dc, page, state, 0)) return nullptr;
    w.family = m_style == PageStyle::kOu && s.Get(layout::kOuArrangeByFamily);
    w.generation.assign(w.bands, -1);
    w.LabelBlock(first);
    const bool hanging = m_hanging;
    // The frame set the page's lineage; a caller that measured no frame gets the same.
    if (doc.lastLineageId == -1) doc.lastLineageId = first->lineageId;

    // An even page before a lineage block that must start on an odd page stays empty.
    if (w.measuring && layouts::LeavesEvenPageEmpty(doc, first, page)) return first;

    w.generationWidth = GenerationColumnWidth();
    // The page goes on with a block already begun, either because its first entry does not open
    // one or because that entry was itself started on an earlier page.
    const bool continuing = !first->lineageStart || (first->page != -1 && first->page < page);
    if (s.Get(layout::kGenerationOnEveryPage) && continuing) {
        if (!w.measuring) DrawGenerationColumn(dc, first, rect, false, 0, w.bands);
        // The width is taken off in both passes, although only one draws the column; column
        // positions count from the same rectangle.
        rect->right -= w.generationWidth;
    }
    w.rect = *rect;
    // Leaves 500 free at either side, the same 500 that is added whenever a column position is
    // turned into an x coordinate.
    const int W = (w.rect.right - w.rect.left) - 1000;
    std::fill(w.room.begin(), w.room.end(), W);
    w.indent = HangingIndent();
    w.gap = s.Get(layout::kNameFollowsPreviousEntry) ? 0 : 1500;
    const bool leaveOutUnnamed = s.Get(layout::kNoUnnamedMembers) && !hanging;
    const bool autoSpace = s.Get(layout::kNameAutoSpace);
    const std::uint8_t savedSpacing = doc.lineSpacingPercent;
    // Names stand on their circles and lines: text never paints its cells.
    const int savedMode = dc && !w.measuring ? ::SetBkMode(dc, TRANSPARENT) : 0;

    BookEntry* e = first;
    for (; e; e = e->Next()) {
        const bool placedBefore = e->page != -1 && e->page < page;
        // Drawing ends at the first entry the measuring pass put on a later page.
        if (!w.measuring && !placedBefore && (e->page == -1 || e->page > page)) break;
        // A new lineage block.
        if (e->lineageId != doc.lastLineageId) {
            // This setting sends every new block to a new page, in both passes. Without it,
            // measuring still does so for a block that has a title.
            if (s.Get(layout::kEmptyLineageNewPage)) break;
            if (w.measuring) {
                KString title;
                doc.LineageTitle(e->lineageId, 0, title, nullptr);
                if (!title.IsEmpty()) break;
                // The new block has to stand left of everything on the page, so all bands continue
                // from the smallest room. A least room of 12000 becomes 10500 if names follow
                // closely, and with a generation column of 3000 each band starts again at 7500.
                int least = *std::min_element(w.room.begin(), w.room.end());
                if (least <= 0) break;
                if (s.Get(layout::kNameFollowsPreviousEntry)) least -= 1500;
                if (least <= w.generationWidth) break;
                std::fill(w.room.begin(), w.room.end(), least - w.generationWidth);
            } else if (e->page == page) {
                RECT column = w.rect;
                column.right = w.rect.left + e->columnPosition + w.generationWidth + 1000;
                DrawGenerationColumn(dc, e, &column, false, 0, w.bands);
                // Once a new block begins on the page, no band counts as empty, so no sibling line
                // is drawn across the block's columns.
                std::fill(w.used.begin(), w.used.end(), 1);
            }
            doc.lastLineageId = e->lineageId;
            w.LabelBlock(e);
        }
        // The measuring and drawing calls take their spacing from the document, so each entry's
        // own value is set before any of its work. The range 1 to 255 keeps the 8-bit field from
        // wrapping round and from being 0.
        doc.lineSpacingPercent = static_cast<std::uint8_t>(std::clamp<int>(e->lineSpacing, 1, 255));

        if (placedBefore) {
            // An entry from page 5 with partCount 1 has text on page 6. Page 7 is reached only if
            // measuring page 6 raised the count to 2.
            if (page <= e->page + e->partCount) LayOutContinuation(w, e);
            continue;
        }

        // These entries take no room. Measuring still assigns them a page, because the drawing
        // pass would otherwise stop at them.
        if (e->continuation || (leaveOutUnnamed && IsUnnamedMember(e->displayName, autoSpace))) {
            if (w.measuring) layouts::PlaceWithoutText(e, page);
            continue;
        }
        if (w.measuring) {
            // The loop is left with e still pointing at the refused entry, which is how it becomes
            // the next page's first.
            if (!PlaceEntry(w, e)) break;
        } else if (e->columnPosition >= 0) {
            // (An entry the pagination put on the page without a column is not drawn.)
            DrawEntry(w, e);
        }
    }
    // The last entry's spacing would otherwise stay in the document for whatever is laid out next.
    doc.lineSpacingPercent = savedSpacing;
    if (!w.measuring) {
        DrawPassingLines(w, e);
        ::SetBkMode(dc, savedMode);
    }
    return e;
}

// ---- relation labels ---------------------------------------------------------------------------

const wchar_t* RelationWord(std::uint32_t relationClass) {
    // The position in this table is the class number, so a word may be added only at the end,
    // together with the limit tested below.
    static const wchar_t* const kWords[] = {L"",       L"嗣子", L"嗣女",   L"祧子", L"祧女", L"爱子",
                                            L"爱女",   L"养子", L"养女",   L"赘子", L"嗣孙", L"祧孙",
                                            L"嗣曾孙", L"义子", L"螟蛉子", L"继子", L"继女"};
    static const wchar_t* const kDaughters[] = {L"长女", L"次女", L"三女", L"四女", L"五女",
                                                L"六女", L"七女", L"八女", L"九女", L"十女"};
    if (relationClass <= 16) return kWords[relationClass];
    // Classes 51 to 60 are the numbered daughters, 51 giving 长女 and 60 giving 十女. Apart from 149,
    // every other class outside both tables falls through to plain 女.
    if (relationClass >= 51 && relationClass <= 60) return kDaughters[relationClass - 51];
    if (relationClass == 149) return L"幼女";
    return L"女";
}

// Class 0 gives an empty string, which LayOutNameBlock treats as no label. Classes from 50 up are
// all shortened to the plain daughter's mark, so the numbered words do not appear here; class 7
// gives (养子).
std::wstring ClassicRelationLabel(std::uint32_t relationClass) {
    if (relationClass == 0) return {};
    if (relationClass >= 50) return L"(女)";
    return std::wstring(L"(") + RelationWord(relationClass) + L")";
}
