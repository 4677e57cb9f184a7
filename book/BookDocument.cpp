/*
 * Builds the print model of a book from the genealogy's database and hands it to the preview, the
 * printer or the page analysis. Run leads the way: it completes missing sibling ranks, sets the
 * sections, options and format runs, has the model built over temporary tables that are rolled
 * back, and then starts the chosen output. The page analysis paginates the model and stores each
 * person's page links in the person table. Entries, runs and fonts belong to the document and are
 * freed after the run or by the destructor. Progress and cancelling go through one busy window
 * that the steps share.
 */
#include "book/BookDocument.h"

#include "book/BookPages.h"
#include "book/BookPrintJob.h"
#include "book/BookResources.h"
#include "book/detail/BookQueries.h"
#include "book/detail/BookStyles.h"
#include "entry/SiblingOrder.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KGdi.h"
#include "framework/KRecordset.h"
#include "framework/KRegExp.h"
#include "framework/KString.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageTitles.h"
#include "printing/KPrintDocument.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <cwchar>
#include <vector>

using namespace book;

namespace {

// The size table of the font word's size codes (tenths of a point). A code
// beyond it (10-15) takes the smallest size.
constexpr int kSizeTable[10] = {260, 240, 220, 180, 160, 150, 140, 120, 105, 90};

double Clock() {
    LARGE_INTEGER c, f;
    ::QueryPerformanceCounter(&c);
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

// Turns a po_id of the section order into a section code. Negative ids name the built-in sections,
// 1 to 100000 move up by 100 (5 becomes 105) and larger ids stay as they are. Zero and unknown
// negative ids give 0, which BuildSectionOrder leaves out.
std::int32_t SectionCodeOf(int poId) {
    switch (poId) {
    case -2:
        return kSectionContents;
    case -3:
        return kSectionQuickIndex;
    case -1:
        return kSectionBody;
    default:
        break;
    }
    if (poId >= 1 && poId <= 100000) return poId + 100;
    if (poId > 100000) return poId;
    return 0;
}

TextFormatRuleRun::TextFormatRuleRun() = default;
TextFormatRuleRun::~TextFormatRuleRun() = default;

// Sets the code and the colours only; Run adds the font, because making one needs the document.
FormatRun RuleFormatRun(const TextFormatRuleRun& rule) {
    FormatRun run;
    run.firstCode = run.lastCode = static_cast<std::uint16_t>(rule.runCode);
    // Only a rule with a background of its own is white on that background; a
    // font-only rule keeps the text's colours.
    static constexpr COLORREF kBackgrounds[5] = {0, 0x000000, 0x333333, 0x808080, 0x969696};
    // The test also guards the index into the table. Mode 3 gives white text on 0x808080; mode 0
    // or a value above 4 adds no colours, so entry 0 of the table is never read.
    if (rule.backgroundMode >= 1 && rule.backgroundMode <= 4) {
        run.flags = kRunBackColor | kRunTextColor;
        run.textColor = 0xFFFFFF;
        run.backColor = kBackgrounds[rule.backgroundMode];
    }
    return run;
}

// The database and the layout of src are dereferenced at once, so both must be set. The body style
// begins as the one that places nothing, so that the pointer can be called before SetBodyStyle has
// chosen another.
BookDocument::BookDocument(const BookSource& src, int volume, bool redNames, bool linksValid)
    : source(src),
      layout(*src.layout),
      styleCode(PageStyleOf(src.linking.styleCode)),
      composeOptions(*src.layout, src.FamilyTreeMode()),
      redNamesOption(redNames ? 1 : 0),
      pageLinksValid(linksValid ? 1 : 0),
      volumeId(volume),
      m_queries(std::make_unique<Queries>(*src.db)),
      m_bodyStyle(std::make_unique<UnplacedBodyStyle>()) {
    composeOptions.printLayout = true;
    composeOptions.noteWidth = 18;
    // The fixed runs of AppendFixedRuns take codes up to 101 and from 900 to 999; this start lies
    // between the two.
    composeOptions.nextRunCode = 500;
    composeOptions.rankSons = layout.Get(layout::kSonSeniorityWords);
    composeOptions.rankDaughters = layout.Get(layout::kDaughterSeniorityWords);
    composeOptions.LoadNameOrder(*source.db);
}

BookDocument::~BookDocument() {
    FreeModel();
    ReleasePageFonts();  // the frame fonts with them
}

void BookDocument::FreeRuns(std::vector<FormatRun>& runs) {
    // The font flags decide whether the run's font is deleted with it. The list is emptied
    // afterwards, so a second call finds nothing to delete.
    for (FormatRun& run : runs)
        if (run.font && (run.flags & (kRunFont | kRunUpperFont))) DeleteFont(run.font);
    runs.clear();
}

// May be called again on a document that is already empty: Run calls it after the output, and the
// destructor once more, which also catches a model kept by keepModelAfterRun.
void BookDocument::FreeModel() {
    FreeRuns(markupRuns);
    FreeRuns(formatRuns);
    FreePrintEntryList(firstEntry);
    firstEntry = firstChartEntry = nullptr;
    // The detached entries do not hang in the chain that starts at firstEntry, so freeing the
    // chain does not reach them.
    for (BookEntry* e : m_detached) delete e;
    m_detached.clear();
    m_entryById.clear();
    m_printedById.clear();
    turnBackLinks.clear();
    catalogues.clear();
    ruleRuns.clear();
}

KFont* BookDocument::CreateFontFromWord(const wchar_t* face, std::uint32_t word, bool vertical) {
    int size = static_cast<int>(fontword::ExplicitSize(word));
    // An explicit size wins; 0 means that there is none and the size code chooses from the table.
    // Code 3 gives 180, which is 18 points, and code 12 is beyond the table and takes the last
    // value, 90, or 9 points.
    if (size == 0) {
        const unsigned code = fontword::SizeCode(word);
        size = kSizeTable[code < 10 ? code : 9];
    }
    // The document's font slot takes tenths of a point and makes the height
    // size × UnitsPerInch / 72 in tenths of logical units.
    int width = static_cast<int>(fontword::WidthPercent(word));
    // A width of 0 stands for one that was not set and becomes the normal 100 percent.
    if (width == 0) width = 100;
    return CreateFont(size, face, vertical, (word & fontword::kBold) != 0, (word & fontword::kItalic) != 0,
                      (word & fontword::kUnderline) != 0, (word & fontword::kStrikeOut) != 0, width);
}

KFont* BookDocument::CreateScaledFont(const FontSpec& f, int numerator, int denominator, bool withStyle,
                                      bool vertical) {
    const unsigned size = fontword::SizeInTenths(f.word);
    // The division comes first and drops its remainder: two thirds of 120 is 120 / 3 * 2 = 80, but
    // of 160 it is 53 * 2 = 106. The new word takes over the width and, with withStyle, bold and
    // italic; underline and strike-out are left behind.
    std::uint32_t word =
        fontword::WithExplicitSize(fontword::Make(0, fontword::WidthPercent(f.word)),
                                   size / static_cast<unsigned>(denominator) * static_cast<unsigned>(numerator));
    if (withStyle) word |= f.word & (fontword::kBold | fontword::kItalic);
    return CreateFontFromWord(f.face.c_str(), word, vertical);
}

// ---- page fonts, page numbers, lineage titles ------------------------------------------

void BookDocument::ReleasePageFonts() {
    doublePageRanges.clear();
    // A page font that is missing from this list would not be released here, so a new font member
    // has to be added to it.
    KFont** fonts[] = {
        &pageNumberFont,  &upperTitleFont,       &upperSubtitleFont,
        &volumeTitleFont, &middleTitleFont,      &lowerTitleFont,
        &lineageNameFont, &marginTitleFont,      &headFootTitleFont,
        &sideTitleFont,   &tocTitleFont,         &tocTextFont,
        &tocNumberFont,   &quickTitleFont,       &quickTextFont,
        &prefaceTextFont, &prefaceTitleFont,     &prefaceSubtitleFont,
        &captionFont,     &itemTitleFont,        &itemSubtitleFont,
        &originTitleFont, &originGenerationFont, &originNameFont,
        &originTextFont,  &originMarkFont,       &bodyFont,
        &nameFont,        &lineageNoteFont,      &generationFont,
        &smallBodyFont,   &topBandFont,          &fatherLineFont,
        &emphasisFont,    &smallNumberFont,
    };
    // The pointers are set to null because the page analysis and later the destructor both come
    // here; the second pass must not delete a font again.
    for (KFont** f : fonts) {
        if (*f) DeleteFont(*f);
        *f = nullptr;
    }
    ReleaseFrameFonts();
    // The contents entries are freed here once the table of contents exists.
}

int BookDocument::ReadPageOffset() {
    return volumeId != -1 ? m_queries->Int(L"SELECT pgstart FROM [BOOKID] WHERE bkid=?1", volumeId, 0) : 0;
}

void BookDocument::ReadDoublePageRanges() {
    doublePageRanges.clear();
    BoundQuery& rows = m_queries->Get(L"SELECT pgstart,pgfrom FROM [DBLPG] WHERE book=?1 ORDER BY pgstart");
    rows.Bind(1, volumeId);
    while (rows.Next()) doublePageRanges.emplace_back(rows.Int(0), rows.Int(1));
    // The query object stays in m_queries for the next call, so its read is ended here and not
    // left open.
    rows.Reset();
}

void BookDocument::LineageTitle(int lineageId, int kind, KString& out, KString* second) {
    // Kinds 0, 1 and 6 give a second part; the others leave it alone.
    const bool givesSecond = kind == 0 || kind == 1 || kind == 6;
    // The kept titles are passed over when keeping is off or there is no lineage. They are also
    // passed over when a second part is asked of a kind that has none: an answer from the store
    // would overwrite the caller's string, which GetLineageTitle leaves alone.
    if (!m_keepTitles || lineageId <= 0 || (second && !givesSecond)) {
        GetLineageTitle(lineageId, kind, out, second);
        return;
    }
    // The kind takes the low three bits and must stay in 0 to 7. Lineage 5 with kind 6 gives 5 * 8
    // + 6 = 46; a kind of 8 would fall on the next lineage's kind 0.
    const std::int64_t key = (static_cast<std::int64_t>(lineageId) << 3) + kind;
    auto it = m_keptTitles.find(key);
    if (it == m_keptTitles.end()) {
        std::pair<KString, KString> title;
        // Both parts are fetched even if this caller wants only the first, so that the stored
        // title also serves a later caller who wants both.
        GetLineageTitle(lineageId, kind, title.first, &title.second);
        it = m_keptTitles.emplace(key, std::move(title)).first;
    }
    out = it->second.first;
    if (second) *second = it->second.second;
}

// Turning it off also drops what was kept, so titles changed in the meantime are read anew.
void BookDocument::KeepLineageTitles(bool keep) {
    m_keepTitles = keep;
    if (!keep) m_keptTitles.clear();
}

KString BookDocument::GetTitle() const {
    KString title = ToKString(source.genealogyName);
    if (!volumeLabelSuppressed) {
        title += L" - ";
        title += volumeName;
    }
    return title;
}

std::wstring BookDocument::VolumeNameOf(int bkid) const {
    return m_queries->Text(L"SELECT name FROM [BOOKID] WHERE bkid=?1", bkid);
}

void BookDocument::Progress(const wchar_t* text) {
    if (!progress) return;
    // The text goes in as an argument and not as the format, so a percent sign in it does no harm.
    if (volumeId == -1)
        progress->SetText(L"%s", text);
    else
        progress->SetText(L"【%s】%s", volumeName.GetString(), text);
}

// Without a busy window nothing counts as cancelled, so the answer must be read before Run sets
// progress to null.
bool BookDocument::Cancelled() { return progress && progress->IsCancelled(); }

// ---- section order and fixed runs ---------------------------------------------------------

void BookDocument::BuildSectionOrder() {
    if (volumeId != -1) volumeName = ToKString(VolumeNameOf(volumeId));
    sectionCodes.clear();
    const wchar_t* query = L"SELECT po_id FROM [PRNORD] ORDER BY po_order";
    // With page numbers of their own the contents and the quick index go to the front, whatever
    // their stored order. The second query leaves them out, or they would be listed twice.
    if (BookStyle(styleCode) && layout.Get(layout::kSeparateContentsPageNumbers)) {
        sectionCodes.push_back(kSectionContents);
        sectionCodes.push_back(kSectionQuickIndex);
        query = L"SELECT po_id FROM [PRNORD] WHERE po_id!=-2 AND po_id!=-3 ORDER BY po_order";
    }
    KRecordset rows(source.db);
    if (rows.Open(query))
        for (; !rows.IsEOF(); rows.MoveNext())
            if (const std::int32_t code = SectionCodeOf(rows.GetInt(0, 0))) sectionCodes.push_back(code);

    // These measures belong to one run; values from an earlier run would carry its longest names
    // and headings into this one.
    longestNameLength = longestHeadingLength = 0;
    nameColumnWidth = 0;
    titleLineHeights[0] = titleLineHeights[1] = 0;

    ComposeOptions& o = composeOptions;
    const LayoutSettings& s = layout;
    o.printLayout = true;
    o.tabAfterHead = true;
    o.nameMarks = s.Get(layout::kFatherChildPageNumbers);
    o.headOnly = s.Get(layout::kNamesOnly);
    o.omitChildren = s.Get(layout::kNoChildren);
    o.dateMode = s.Get(layout::kDateCompletion);
    o.rankSons = s.Get(layout::kSonSeniorityWords);
    o.rankDaughters = s.Get(layout::kDaughterSeniorityWords);
    const FontSpec fatherFont = s.Get(layout::kFatherRelationFont);
    const FontSpec bodyFont = s.Get(layout::kBodyFont);
    // A run of its own for the father relation is needed only if its font differs from the body
    // font. AppendFixedRuns reads this flag for code 97.
    o.headRun = SuStyle(styleCode) && !s.Get(layout::kNoFatherRelation) && !s.Get(layout::kNamesOnly) &&
                !(fatherFont == bodyFont);
    indentFlag = true;
    if (SuStyle(styleCode)) {
        o.suMode = s.Get(layout::kSuNamePlace);
        o.keepMarks = s.Get(layout::kPunctuationMode);
        indentFlag = !s.Get(layout::kPunctuationMode);
    } else if (ModernStyle(styleCode)) {
        o.keepMarks = true;
    } else if (BookStyle(styleCode)) {
        o.keepMarks = true;
        if (styleCode == PageStyle::kBookColumns) trimLastLine = false;
    } else if (TraditionalTable(styleCode)) {
        o.keepMarks = s.Get(layout::kPunctuationMode);
        o.noHeadBreak = s.Get(layout::kNamesNoBreak);
        o.stripBrackets = s.Get(layout::kNoBrackets);
        o.daughtersInline = s.Get(layout::kDaughterNoBreak);
        o.childRunLines = s.Get(layout::kChildrenBreakAnyway);
    }
    // Has to follow the options above, because it reads headRun; it also works out spouseStyle.
    AppendFixedRuns();
    runningHeadHeight = runningFootHeight = -1;
}

// Adds the format runs whose codes are fixed, each only when the style and the settings call for
// it. A font setting with an empty face name means that none was chosen, and its run is left out.
// Each font made here is held by its run.
void BookDocument::AppendFixedRuns() {
    const LayoutSettings& s = layout;
    const bool vertical = WritesVertically(styleCode);
    const FontSpec body = s.Get(layout::kBodyFont);
    auto add = [this](unsigned first, unsigned last, std::uint32_t flags, KFont* font) {
        FormatRun run;
        run.firstCode = static_cast<std::uint16_t>(first);
        run.lastCode = static_cast<std::uint16_t>(last);
        run.flags = flags;
        run.font = font;
        formatRuns.push_back(run);
    };
    auto scaled = [&](const FontSpec& f, int numerator, int denominator, bool withStyle, bool vert) {
        return CreateScaledFont(f, numerator, denominator, withStyle, vert);
    };
    // The page numbers beside names are set at two thirds of the body size: a body of 120 tenths
    // of a point gives 80.
    if (s.Get(layout::kFatherChildPageNumbers)) add(900, 999, kRunUpperFont, scaled(body, 2, 3, true, vertical));
    // Code 3 is defined at most once, by one of these two branches. The exclusive or turns bold
    // round, so the reference stands out either way: light beside a bold font, bold beside a light
    // one.
    if (TurnBack(styleCode)) {
        add(3, 3, kRunFont, CreateFontFromWord(body.face.c_str(), body.word ^ fontword::kBold, vertical));
    } else if (s.Get(layout::kChartKind) == 3 && s.Get(layout::kChartEntryPageReference) != 0) {
        const FontSpec chart = s.Get(layout::kChartPageNumberFont);
        add(3, 3, kRunFont, CreateFontFromWord(chart.face.c_str(), chart.word ^ fontword::kBold, vertical));
    }
    if (s.Get(layout::kSmallBracketText)) add(6, 6, vertical ? 0x2004u : 0x4004u, scaled(body, 2, 3, false, vertical));
    const FontSpec childCaption = s.Get(layout::kChildrenCaptionFont);
    if (!childCaption.face.empty()) add(7, 7, kRunFont, CreateFontFromSpec(childCaption, true));
    const FontSpec childName = s.Get(layout::kChildrenNameFont);
    if (!childName.face.empty()) add(8, 8, kRunFont, CreateFontFromSpec(childName, true));
    if (TraditionalTable(styleCode) && s.Get(layout::kFatherChildPageNumbers) && s.Get(layout::kFirstChildNoBreak) &&
        !s.Get(layout::kChildrenNoBreak))
        add(16, 16, 0xA00, nullptr);
    const FontSpec nameCaption = s.Get(layout::kNameCaptionFont);
    if (!nameCaption.face.empty()) add(100, 100, 0x4004, CreateFontFromSpec(nameCaption, true));
    const FontSpec nameContent = s.Get(layout::kNameContentFont);
    if (!nameContent.face.empty()) add(101, 101, kRunFont, CreateFontFromSpec(nameContent, true));

    // Spouse title (4) and name (5).
    composeOptions.spouseStyle = 0;
    const bool suWives = SuStyle(styleCode) && s.Get(layout::kSuWivesAsEntries);
    if (suWives) {
        composeOptions.spouseStyle = 0x10001;
    } else {
        struct Spouse {
            unsigned code;
            layout::FontField font;
            layout::ByteField handling;
            int unit;
        };
        // The last value is the divisor that brings both settings to the same scale: the name's
        // handling counts in sixteens, so a stored 32 is read as 2, the same case as a 2 for the
        // title.
        const Spouse spouses[2] = {{4, layout::kWifeTitleFont, layout::kWifeTitleLayout, 1},
                                   {5, layout::kWifeNameFont, layout::kWifeNameLayout, 16}};
        for (int i = 0; i < 2; ++i) {
            const FontSpec f = s.Get(spouses[i].font);
            const int handling = s.Get(spouses[i].handling) / spouses[i].unit;
            // Nothing was chosen for this part, so its half of spouseStyle stays 0 and no run is
            // added.
            if (f.face.empty() && handling == 0) continue;
            std::uint32_t flags = 0;
            std::uint32_t mode = 0;
            // The traditional tables tell the handlings apart: 2, 3, 4 and 8 become flags of the
            // run, and 1 sets only bit 2 of the mode. In the other styles any handling but 0 sets
            // that bit.
            if (TraditionalTable(styleCode)) {
                switch (handling) {
                case 2:
                    flags |= 0x400;
                    break;
                case 3:
                    flags |= 0x900;
                    break;
                case 4:
                    flags |= 0x200;
                    break;
                case 8:
                    flags |= 0xA00;
                    break;
                default:
                    break;
                }
                if (handling == 1) mode |= 2;
            } else if (handling != 0) {
                mode |= 2;
            }
            if (!f.face.empty()) flags |= kRunFont;
            if (flags != 0) {
                mode |= 1;
                add(spouses[i].code, spouses[i].code, flags, f.face.empty() ? nullptr : CreateFontFromSpec(f, true));
            }
            // The title's mode goes into the low 16 bits, the name's into the high 16. In a
            // traditional table without spouse fonts, title handling 1 gives mode 2 and name
            // handling 2 gives flags and so mode 1: together 0x10002.
            composeOptions.spouseStyle |= mode << (16 * i);
        }
    }
    if (s.Get(layout::kHangingIndent) != 0) add(98, 98, kRunRaise, nullptr);
    if (SuStyle(styleCode) && s.Get(layout::kFatherRelationPlace) == 0 && composeOptions.headRun)
        add(97, 97, kRunFont, CreateFontFromSpec(s.Get(layout::kFatherRelationFont), true));
    if (SuStyle(styleCode) && s.Get(layout::kSuNamePlace) == 2 && s.Get(layout::kSuColumnLayout) == 0)
        add(99, 99, 0x2004, CreateFontFromSpec(s.Get(layout::kPersonNameFont), true));
    const int nameLayout = s.Get(layout::kNameLayout);
    if ((ModernOu(styleCode) && nameLayout != 0) || (styleCode == PageStyle::kBookColumns && nameLayout == 1))
        add(9, 9, kRunFont, CreateFontFromSpec(s.Get(layout::kPersonNameFont), false));
}

// ---- Run ------------------------------------------------------------------------------------

bool BookDocument::Run(bool branchPrint, BookRunMode mode, KBusyWnd* busy) {
    KDatabase& db = *source.db;
    progress = busy;
    // Without a caller's window the document opens its own. Each return below closes it and sets
    // progress to null, so that no pointer to a closed window stays behind.
    if (!progress) {
        m_ownBusy = std::make_unique<KBusyWnd>();
        std::wstring text = L"请稍候...";
        if (volumeId != -1) text = Printf(L"【%ls】%ls", VolumeNameOf(volumeId).c_str(), L"请稍候...");
        m_ownBusy->Show(true, text.c_str());
        progress = m_ownBusy.get();
    }
    // The switches start at 0 and are set only for a volume, from the two low bits of func: 1
    // turns on the contents, 2 the quick index, 3 both.
    tocEnabled = quickIndexEnabled = 0;
    pageOffset = 0;
    if (volumeId != -1) {
        const int func = m_queries->Int(L"SELECT func FROM [BOOKID] WHERE bkid=?1", volumeId, 0);
        tocEnabled = (func & 1) ? 1 : 0;
        quickIndexEnabled = (func & 2) ? 1 : 0;
        pageOffset = ReadPageOffset();
    }

    // Sibling ranks of the Su style.
    const LayoutSettings& s = layout;
    const std::wstring table = source.PersonTable();
    if (SuStyle(styleCode) && (s.Get(layout::kSuAutoSeniority) ||
                               (s.Get(layout::kSuOrderBySeniority) && !s.Get(layout::kSuGenerationAtTop)))) {
        // One person without a rank is enough to have the ranks of all generations worked out
        // again; if every row has one, the stored ranks are used.
        const int missing =
            db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_hangwen IS NULL OR sb_hangwen=''", table.c_str());
        if (missing > 0) {
            const SiblingOrderContext context = SiblingOrderContext::Read(db, source.linking.table.GetString(), layout);
            KRecordset range(&db);
            // These values make an empty range, so the loop below does not run when the query
            // gives no generations.
            int low = 0, high = -1;
            if (range.OpenF(L"SELECT MIN(sb_shi), MAX(sb_shi) FROM %s", table.c_str()) && !range.IsEOF()) {
                low = range.GetInt(0, 0);
                high = range.GetInt(1, -1);
            }
            range.Close();
            // One unit: the ranks of every generation or none (a cancel or a
            // failed generation rolls it back).
            KTransaction ranks(db);
            // False when the transaction could not begin, which skips the loop and ends the run.
            bool ranked = static_cast<bool>(ranks);
            for (int g = low; ranked && g <= high; ++g) {
                if (Cancelled()) break;
                progress->SetText(L"正在处理行几信息【第 %u 世】...", g);
                ranked = ComputeSiblingOrder(context, g, progress);
            }
            // Cancelling is asked once more before the commit because the loop above also ends by
            // a plain break; without this test a half-ranked table would be committed.
            if (!ranked || Cancelled() || !ranks.Commit()) {
                m_ownBusy.reset();
                progress = nullptr;
                return false;
            }
        }
    }

    runMode = mode;
    firstEntry = nullptr;
    ruleRuns.clear();
    // The lineage names, held to the end of the run on every way out (a
    // fatal failure thrown through the layouts included).
    struct TitleHold {
        explicit TitleHold(const LinkingContext& linking) { AcquireLineageTitles(linking, true); }
        ~TitleHold() { ReleaseLineageTitles(); }
        TitleHold(const TitleHold&) = delete;
        TitleHold& operator=(const TitleHold&) = delete;
    } titles(source.linking);
    BuildSectionOrder();

    // The temporary print tables live in one unit that is always rolled back:
    // nothing of the model's work stays in the genealogy.
    KTransaction scratch(db);
    // The same flag decides the creation and the later drop of the branch table. The sibling ranks
    // were committed before the scratch unit began, so its rollback does not take them away.
    const bool branchTable = !source.FamilyTreeMode() && branchPrint && s.Get(layout::kBranchPrintAncestors);
    if (branchTable) {
        db.Exec(
            L"CREATE TEMPORARY TABLE [房谱表](sx_id integer primary key AUTOINCREMENT, sx_shi integer default 0, "
            L"sx_yi integer default 0, sx_zhi integer default 0, sx_prnord integer default 0, sx_fangpu integer "
            L"default 0)");
        // CREATE fails if the table is still there from before, and its result is not looked at;
        // the DELETE makes sure that the model starts from an empty table in that case too.
        db.Exec(L"DELETE FROM [房谱表]");
    }
    // The condition 1=0 copies the columns of the person table without a row. CREATE TABLE AS
    // takes over no indexes, which is why CreatePrintTableIndexes exists.
    db.ExecF(L"CREATE TEMPORARY TABLE [打印表] AS SELECT * FROM %s WHERE 1=0", table.c_str());
    db.Exec(L"DELETE FROM [打印表]");
    // The table is new, so indexes made for the one of an earlier run do not count.
    m_printIndexesMade = false;
    // A failure is only remembered here: the tables must be dropped and the unit rolled back in
    // either case.
    const bool built = BuildPrintModel(branchPrint);

    m_queries->Clear();  // no statement may hold the temporary tables
    db.Exec(L"DROP TABLE [打印表]");
    if (branchTable) db.Exec(L"DROP TABLE [房谱表]");
    scratch.Rollback();

    // Runs of the text-format rules that were used.
    for (const std::unique_ptr<TextFormatRuleRun>& rule : ruleRuns) {
        // A rule that met no text gets neither a run nor a font. The hits are known only after the
        // model is built, so this cannot move up into AppendFixedRuns.
        if (rule->hits <= 0) continue;
        FormatRun run = RuleFormatRun(*rule);
        if (!rule->fontName.empty()) {
            run.flags |= kRunFont;
            run.font = CreateFontFromWord(rule->fontName.c_str(), rule->fontWord, WritesVertically(styleCode));
        }
        formatRuns.push_back(run);
    }
    ruleRuns.clear();

    bool cancelled = false;
    bool analysisFailed = false;
    if (built) {
        // The preview and the print job draw the model through pages of its
        // own over a print document that holds the page settings.
        BookPrintJob job(db);
        // Job and pages live only in this block: both are gone before FreeModel takes away the
        // entries they draw.
        BookPages pages(*this, Style(), job);
        job.SetPages(pages);
        switch (mode) {
        case BookRunMode::kPreview:
            (void)job.Preview(GetTitle().GetString(), !WritesVertically(styleCode), true);
            break;
        case BookRunMode::kPrint:
            (void)job.Print(true, GetTitle().GetString());
            break;
        case BookRunMode::kPageAnalysis:
            analysisFailed = !AnalysePageLinks(db, job, pages.Paginator());
            break;
        }
        // Read now, because progress is null by the time the result is returned.
        cancelled = Cancelled();
    }

    if (keepModelAfterRun) {
        // Tests look at the model; the destructor frees it.
    } else {
        FreeModel();
    }
    m_ownBusy.reset();
    progress = nullptr;
    // What preview and print return is not part of the result; only a failed build, a cancel or a
    // failed analysis makes the run fail.
    return built && !cancelled && !analysisFailed;
}

// Paginates the model for the printable size of the print job, measuring on the screen's device
// context, and then stores the links. The times of both steps are kept in phaseTimes.
bool BookDocument::AnalysePageLinks(KDatabase& db, KPrintDocument& job, BookPaginator& paginator) {
    KClientDC screen;
    int size[2] = {0, 0};
    job.GetPrintableSize(size);
    int pages = 0;
    const double from = Clock();
    phaseTimes.analysisStart = from;
    // A pagination that stopped writes no links: its pages are not the book's.
    bool analysed = paginator.Paginate(screen.Dc(), size[0], size[1], &pages);
    const double paginated = Clock();
    phaseTimes.paginate = paginated - from;
    // An empty model or a cancel writes nothing and still returns true from here; Run finds out
    // about the cancel by itself.
    if (analysed && firstEntry && !Cancelled()) {
        // Every link or none: a write that fails leaves the stored links as
        // they were and the analysis fails.
        KTransaction write(db);
        // The order matters: a cancel that comes during the updates is seen before the commit, so
        // the transaction ends without one and the old links stay.
        if (!write || !WritePageLinks() || Cancelled() || !write.Commit()) analysed = false;
    }
    phaseTimes.pageLinks = Clock() - paginated;
    ReleasePageFonts();
    return analysed;
}

// The indexes of 打印表, made after the persons are copied (one bulk build of
// each costs less than keeping eight indexes through every insert) and only
// when a statement will ask the table (BuildPrintModel), before the first
// one. Failures are ignored like those of the table itself.
void BookDocument::CreatePrintTableIndexes() {
    static const wchar_t* const kIndexes[] = {
        L"CREATE INDEX PRN_FUID_IDX ON 打印表(sb_fuid)",     L"CREATE INDEX PRN_SHI_IDX ON 打印表(sb_shi)",
        L"CREATE INDEX PRN_MIN_IDX ON 打印表(sb_min)",       L"CREATE INDEX PRN_PRNORD_IDX ON 打印表(sb_prnord)",
        L"CREATE INDEX PRN_SX_IDX ON 打印表(sb_sxid)",       L"CREATE INDEX PRN_YX_IDX ON 打印表(sb_yxid)",
        L"CREATE INDEX PRN_HANGXU_IDX ON 打印表(sb_hangxu)", L"CREATE INDEX SHIXU_IDX ON 打印表(sb_shixu)",
    };
    if (m_printIndexesMade) return;
    // Set before the indexes are tried, so that one that fails is not tried again for the same
    // table.
    m_printIndexesMade = true;
    for (const wchar_t* sql : kIndexes) source.db->Exec(sql);
}

bool BookDocument::WritePageLinks() {
    KDatabase& db = *source.db;
    const std::wstring table = source.PersonTable();
    const bool lastRowsPrinted = generationsPerTable != 0;
    // The entries to link, in the order of their rows (sb_id): the writes
    // then walk the table's pages once. A person with several entries keeps
    // the link of his last one in print order, as when they were written in
    // print order.
    // Each link is worked out in the walk of the chain and held beside its
    // sort keys (print order breaking ties), so that neither the sort nor the
    // writes reach into 20,000 scattered entries again.
    struct Linked {
        std::uint32_t personId;
        std::uint32_t order;
        std::uint32_t page;
        std::uint32_t chartPage;
        bool nameOnly;
        bool operator<(const Linked& other) const {
            return personId != other.personId ? personId < other.personId : order < other.order;
        }
    };
    // Fifteen bits are kept for the volume; the id -1 becomes 0x7FFF.
    const std::uint32_t volumeBits = static_cast<std::uint32_t>(volumeId) & 0x7FFF;
    // Puts the page number above 16 lower bits, which hold the volume and, lowest, the turn bit.
    // Page 12 of volume 3 with bit 1 gives (12 * 32768 + 3) * 2 + 1 = 786439. Page numbers up to
    // 65535 fit into the 32 bits.
    auto packed = [&](int number, int bit) {
        return ((static_cast<std::uint32_t>(number) * 32768u + volumeBits) * 2u + static_cast<std::uint32_t>(bit));
    };
    std::vector<Linked> linked;
    std::uint32_t order = 0;
    for (const BookEntry* e = firstEntry; e; e = e->Next()) {
        // A split copy repeats its entry; an entry the pagination did not
        // place has no page to link to, and its stored links stay as they are.
        if (e->isSplitCopy || e->page < 1) continue;
        // A continued entry normally gets no link. The exception is one in the last row of a table
        // when that row is printed, the chart kind is 3 and the style is neither a Su nor a
        // turn-back style.
        if (e->continuation && !(lastRowsPrinted && e->level == generationsPerTable && !SuStyle(styleCode) &&
                                 !TurnBack(styleCode) && layout.Get(layout::kChartKind) == 3))
            continue;
        // An entry that is only a name always has bit 0, and its link goes to the back columns
        // below; a full entry passes on the lowest bit of turnFlag.
        const int bit = e->nameOnly ? 0 : e->turnFlag & 1;
        linked.push_back({e->personId, order++, packed(PrintedPageNumber(e->page + pageOffset), bit),
                          packed(PrintedPageNumber(e->chartPage + pageOffset), bit), e->nameOnly != 0});
    }
    // The order number makes every key different, so the result is fixed although std::sort does
    // not keep equal elements in place. If person 7 has links with orders 3 and 9 of the same
    // kind, 9 is written last and stays. A name-only link and a full one use different columns, so
    // both are kept.
    std::sort(linked.begin(), linked.end());
    KStatement forward(
        db.PrepareF(L"UPDATE %s SET sb_turnnextbkpg=?1,sb_dropsxtnextbkpg=?2 WHERE sb_id=?3", table.c_str()));
    KStatement back(
        db.PrepareF(L"UPDATE %s SET sb_turnbackbkpg=?1,sb_dropsxtbackbkpg=?2 WHERE sb_id=?3", table.c_str()));
    if (!forward || !back) return false;
    for (const Linked& link : linked) {
        sqlite3_stmt* update = link.nameOnly ? back.Get() : forward.Get();
        // The packed links are unsigned 32-bit values: bound as 64-bit
        // integers they are stored as the same numbers the text statement wrote.
        sqlite3_bind_int64(update, 1, link.page);
        sqlite3_bind_int64(update, 2, link.chartPage);
        sqlite3_bind_int64(update, 3, link.personId);
        const int rc = sqlite3_step(update);
        // The reset comes before the test, so that the statement is free for the next link and is
        // not left in the middle of a step on a failure. An update that finds no row also ends
        // with SQLITE_DONE and does not count as a failure.
        sqlite3_reset(update);
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

void BookDocument::SetBodyStyle(std::unique_ptr<BodyStyle> style) {
    // Null brings back the style that places nothing, so the layouts can call the body style
    // without testing the pointer.
    m_bodyStyle = style ? std::move(style) : std::make_unique<UnplacedBodyStyle>();
}
