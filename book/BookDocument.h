#pragma once
// BookDocument: the model of one genealogy book, one volume of the open
// genealogy or (volume id -1) every lineage of the current person table. Run
// prepares the temporary print tables, builds the print model (entries in
// print order and in chart order, the front-matter catalogues, the
// text-format rule runs) and then previews, prints or paginates it. The page
// frames and the framed labels that every page layout draws with are
// operations of the model too, since they read its measured values; it is
// the text renderer the styles and frames draw with.
//
// The model is no print document: BookPaginator (BookPaginator.h) lays its
// pages out with the page function of its style object (BodyStyle.h, chosen
// by the layouts' table) and writes the placements and measured sizes into
// it; BookPainter (BookPainter.h) draws them; BookPages (BookPages.h) gives
// both to the preview and the print job of a KPrintDocument that Run makes.
//
// Invariants:
//  1. Everything the model builds lives between BuildPrintModel and the
//     clean-up at the end of Run: entries (owned through firstEntry), the
//     rule runs' fonts, the catalogue lists. The destructor frees what a
//     caller that built a model without Run left behind, the page fonts of
//     a pagination included.
//  2. The model never runs SQL with text from a record or the database in it
//     except quoted identifiers of tables that exist (a volume's person table
//     from BOOKID); every name in a pattern is escaped.
//  3. Every walk that follows sb_fuid or sx_yi links is bounded and polls the
//     cancel state, so a cycle in the stored links ends it.
//  4. Every division the frames make is guarded: a degenerate page or a
//     setting of 0 gives an empty figure, never a fault.
#include "book/BodyStyle.h"
#include "book/BookEntry.h"
#include "book/BookSource.h"
#include "printing/FormatRun.h"
#include "printing/KDocumentRenderer.h"
#include "settings/LayoutSettings.h"
#include "settings/PageStyle.h"
#include "textengine/Composer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

class BookPaginator;
class KBusyWnd;
class KPrintDocument;
class KRegExp;
class BoundQuery;

// The section of the book a PRNORD row names.
enum : std::int32_t {
    kSectionContents = 1,    // 目录, po_id -2
    kSectionQuickIndex = 2,  // 速查表, po_id -3
    kSectionBody = 3,        // 世表 with its lineage charts, po_id -1
};
// The section code of a PRNORD po_id (photo catalogues +100, the others
// keep their po_id); 0 for a po_id that names nothing.
std::int32_t SectionCodeOf(int poId);

// One row of symtbl that formats text in the book.
struct TextFormatRuleRun {
    std::wstring key;
    std::wstring replacement;  // U+0001 code key U+0002 code (literal keys)
    std::int32_t runCode = 0;  // 1000, 1001, ...
    std::int32_t hits = 0;     // entries in which the rule matched
    std::wstring fontName;
    std::uint32_t fontWord = 0;
    std::int32_t backgroundMode = 0;
    std::int32_t matchMode = 0;  // symtbl.reval
    std::unique_ptr<KRegExp> pattern;
    TextFormatRuleRun();
    ~TextFormatRuleRun();
};

// The format run of a rule with hits: the colours of its background mode
// (1-4) when it has one, its font when it names one (made by the caller).
FormatRun RuleFormatRun(const TextFormatRuleRun& rule);

// A front-matter catalogue the volume lists (sx_yi -2 to -5); its items are
// read by the front-matter loaders.
struct CatalogueRef {
    int kind = 0;  // -2 photos, -3 prefaces, -4 grave maps, -5 origin charts
    int catalogueId = 0;
};

// What Run does with the book once its model is built.
enum class BookRunMode : std::int32_t {
    kPrint = 0,         // print at once, through the print dialog
    kPreview = 1,       // the preview window (which prints on request)
    kPageAnalysis = 2,  // paginate and store every placed person's page links
};

class BookDocument : public KDocumentRenderer {
public:
    // The document of volumeId (-1: the whole current person table).
    BookDocument(const BookSource& source, int volumeId, bool redNamesOption, bool pageLinksValid);
    ~BookDocument() override;

    // Builds the model and prints, previews or analyses it. The busy window
    // is the caller's when given; otherwise an own one is shown.
    bool Run(bool branchPrint, BookRunMode mode, KBusyWnd* progress);
    KString GetTitle() const;
    KFont* CreateFontFromWord(const wchar_t* face, std::uint32_t word, bool vertical);
    KFont* CreateFontFromSpec(const FontSpec& font, bool vertical) {
        return CreateFontFromWord(font.face.c_str(), font.word, vertical);
    }
    void BuildSectionOrder();

    // ---- page numbers and fonts ----------------------------------------------------
    // Removes every U+0020 and U+3000 in place.
    static void RemoveSpaces(wchar_t* text);
    // The second number printed beside number n under the double page
    // numbers (doublePageRanges); n itself before the first range.
    int SecondPageNumber(int n) const;
    // The volume's first page number (BOOKID.pgstart); 0 without a volume.
    int ReadPageOffset();
    // doublePageRanges from the volume's DBLPG rows, in page order.
    void ReadDoublePageRanges();
    // Deletes every page font and the frame fonts, frees the double ranges.
    void ReleasePageFonts();
    // The regular expression that matches a person's name as the texts write
    // it (the name escaped; an optional 公 or 祖 after it).
    std::wstring NamePattern(const KString& name, bool removeAllSpaces) const;

    // ---- the page styles' lineage-body pages ------------------------------------
    // The page function of the book's style (BodyStyle.h): lays out the body
    // page that begins with first in area. With state (measuring) nothing is
    // drawn, the placement fields of every entry placed are written and
    // *state receives the first entry placed; without state (drawing) it draws
    // exactly what the measuring pass placed. Returns the first entry that did
    // not fit, null when the body is complete. Until a style object is
    // attached the body places nothing.
    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) {
        return m_bodyStyle->LayoutBodyPage(first, dc, area, page, state);
    }
    // The height of an entry's text block as the style's page function sets
    // it (-1 when the father-child page numbers are not printed, or the style
    // places nothing).
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) {
        return m_bodyStyle->MeasureBodyEntryText(dc, width, height, entry);
    }
    // The style object that lays out the body pages (the layouts' table makes
    // it for the document's style); null keeps one that places nothing.
    void SetBodyStyle(std::unique_ptr<BodyStyle> style);
    BodyStyle& Style() { return *m_bodyStyle; }

    // GetLineageTitle, kept per lineage and kind while the pagination keeps
    // them (the lineage names do not change under it; it asks for them page
    // by page).
    void LineageTitle(int lineageId, int kind, KString& out, KString* second);
    // Starts keeping LineageTitle's answers, or stops and forgets them.
    void KeepLineageTitles(bool keep);

    // ---- the print model ------------------------------------------------------
    bool BuildPrintModel(bool branchPrint);
    bool GenerationText(int level, int lineageId, int firstGeneration, int fatherId, BookEntry* parentEntry,
                        int fatherDeceased, int lineageOrder, std::vector<std::wstring>* siblingNames,
                        int* deepestLevel, const PersonRecord* fatherRecord);
    KString& AncestorLine(KString& out, BookEntry* entry, int skip);
    BookEntry* MakeHeirPlaceholder(int level, int lineageId, int lineageOrder, BookEntry* parent,
                                   const PersonRecord& heir, BookEntry** previousSibling, KString* lastAncestorText,
                                   const wchar_t* title, int stepsUp);
    void ChildEntriesFromSonLists(const PersonRecord& father, BookEntry* fatherEntry,
                                  const std::vector<std::wstring>& recorded);
    // The number of ancestor lines an entry gets (SetAncestorLines' N).
    int AncestorLineCount() const;
    void SetAncestorLines(BookEntry* entry, const KString& text) const;

    // ---- entry order and chart order -----------------------------------------
    void LinkPreorder(BookEntry* first, BookEntry** last);
    void GroupByGeneration(BookEntry* modelFirst, BookEntry* first, BookEntry** last, int levels);
    void SortSuEntries();
    void ArrangeByFamily();
    void OrderHangingLineChart();
    void SegmentChartByGenerations();
    bool MergeDetailEntries();

    // ---- text helpers ------------------------------------------------------------
    int DrawTextRightToLeft(HDC dc, int x, int y, const wchar_t* text);
    int DrawVerticalText(HDC dc, int x, int y, const wchar_t* text, int length);
    void AssignConverted(KString& out, const wchar_t* text) const;

    // ---- frames and labels ---------------------------------------------------------
    void DrawPageFrame(BookEntry* first, int page, RECT* rect, HDC dc, const wchar_t* title, bool itemPage,
                       bool measureOnly);
    void DrawSheetFrame(BookEntry* first, int sheet, RECT* rect, HDC dc, const wchar_t* firstTitle,
                        const wchar_t* secondTitle);
    void DrawFishTail(HDC dc, int x, int y, int width, bool notchAtLeft, bool top);
    void DrawFretBorder(HDC dc, const RECT* r, int edge, bool openStart, bool openEnd);
    int GetFramePadding() const;
    void GetLabelBox(KFont* font, int x, int y, const wchar_t* text, int length, bool keepX, bool keepY, RECT* box,
                     bool columnBox);
    void DrawFramedLabel(HDC dc, KFont* font, int x, int y, const wchar_t* text, int length, bool alignRight,
                         const RECT* box);
    void DrawInverseLabel(HDC dc, KFont* font, int x, int y, const wchar_t* text, int length, bool keepX, bool keepY,
                          RECT* boxOut, bool columnBox);
    int DrawTitleColumn(HDC dc, KFont* font, int x1, int x2, int y, const wchar_t* text, int length, bool boxed,
                        bool measureOnly);
    int DrawTitleColumnUp(HDC dc, KFont* font, int x1, int x2, int bottom, const wchar_t* text, int length, bool boxed);
    // The margin band lies at the right edge of the page.
    bool BandAtRight(int page) const;
    // The Chinese page number of the middle area (doubled and padded).
    std::wstring ChinesePageNumber(int page) const;
    // A page number as printed: halved where one number serves both sides of
    // a leaf, less the separately numbered contents in the book styles.
    int PrintedPageNumber(int number) const;
    // The frame fonts from the layout (made by the pagination; tests call it).
    void CreateFrameFonts();
    void ReleaseFrameFonts();
    // The frame of the book styles (and of the chart styles' frame style 8):
    // running heads and feet across the page (传统式) or a side band at the
    // outer edge (现代式). rect is the page on entry and the body on return.
    virtual void DrawBookStyleFrame(BookEntry* first, HDC dc, RECT* rect, int page, const wchar_t* title, bool draw);
    void DrawClassicBookFrame(BookEntry* first, HDC dc, RECT* rect, int page, const wchar_t* title, bool draw);
    void DrawModernBookFrame(BookEntry* first, HDC dc, RECT* rect, int page, const wchar_t* title, bool draw);
    // A running-head template with its placeholders (%juan%, %page%,
    // %sxtpage%, %name%, %sxtitle%) filled for the page.
    void ExpandRunningHead(const wchar_t* pattern, KString& out, const BookEntry* entry, int page,
                           const wchar_t* title);
    // The head's (or foot's) three templates drawn into area; the height
    // used. Without draw the tallest cell of their fonts (0 when all are
    // empty), area, page, entry and title unused.
    int DrawRunningHeads(bool head, HDC dc, const RECT* area, int page, const BookEntry* entry, bool draw,
                         const wchar_t* title);

    // ---- state -----------------------------------------------------------------------
    BookSource source;
    const LayoutSettings& layout;  // source.layout
    PageStyle styleCode = PageStyle::kOu;

    std::int32_t pageOffset = 0;
    ComposeOptions composeOptions;
    bool indentFlag = true;  // the composer indents (clear in 苏式 with the punctuation mode)
    BookRunMode runMode = BookRunMode::kPreview;
    KString volumeName;
    std::uint32_t redNamesOption = 0;
    std::uint32_t redNamesNow = 0;
    std::uint32_t quickIndexEnabled = 0;
    std::uint32_t pageLinksValid = 0;
    std::int32_t trimExtension = 0, marginBandWidth = 0;
    std::int32_t runningHeadHeight = -1, runningFootHeight = -1;
    std::vector<std::int32_t> sectionCodes;
    BookEntry* firstEntry = nullptr;  // owned
    BookEntry* firstChartEntry = nullptr;
    std::vector<CatalogueRef> catalogues;  // front-matter catalogues in lineage order
    std::map<std::uint32_t, BookEntry*> turnBackLinks;
    std::vector<std::pair<int, int>> doublePageRanges;  // {pgstart, pgfrom}
    std::vector<FormatRun> markupRuns;
    std::vector<FormatRun> formatRuns;
    std::uint32_t volumeLabelSuppressed = 0;
    std::int32_t volumeId = -1;
    std::int32_t topBandHeight = 0;
    std::int32_t foldBandWidth = 0;
    std::int32_t quickIndexFirstPage = -1;
    std::int32_t pageCount = 0;
    std::int32_t generationLabelWidth = 0, generationCellHeight = 0;
    std::int32_t nameCellWidth = 0, nameCellHeight = 0, bodyCellWidth = 0, bodyCellHeight = 0;
    std::int32_t lastLineageId = -1, lineagePageState = -1;
    std::uint32_t tocEnabled = 0;
    KBusyWnd* progress = nullptr;
    std::uint8_t longestHeadingLength = 0;
    std::int32_t titleLineHeights[2] = {0, 0};
    std::int32_t tocPageCount = 0, quickIndexPageCount = 0, chartPageCount = 0;
    std::int32_t lineageNameCellWidth = 0, lineageNameCellHeight = 0;
    std::int32_t nameColumnWidth = 0;
    std::uint8_t longestNameLength = 0;
    std::vector<std::unique_ptr<TextFormatRuleRun>> ruleRuns;
    std::uint8_t generationsPerTable = 0;
    bool hasLineChartPages = false;  // set by the pagination of the lineage charts

    // Members of the print model.
    std::uint32_t markupRunCounter = 10;
    std::uint32_t lineagesMerged = 0;
    std::int32_t unprintedAdjust = 0;
    std::uint8_t chartGenerations = 0;
    KString generationPrefix, generationSuffix;

    // Page fonts, made by the pagination from the layout's font specs (null
    // where the style does not use one) and deleted by ReleasePageFonts.
    KFont* pageNumberFont = nullptr;
    KFont* upperTitleFont = nullptr;
    KFont* upperSubtitleFont = nullptr;
    KFont* volumeTitleFont = nullptr;
    KFont* middleTitleFont = nullptr;
    KFont* lowerTitleFont = nullptr;
    KFont* lineageNameFont = nullptr;
    KFont* marginTitleFont = nullptr;
    KFont* headFootTitleFont = nullptr;
    KFont* sideTitleFont = nullptr;
    KFont* tocTitleFont = nullptr;
    KFont* tocTextFont = nullptr;
    KFont* tocNumberFont = nullptr;
    KFont* quickTitleFont = nullptr;
    KFont* quickTextFont = nullptr;
    KFont* prefaceTextFont = nullptr;
    KFont* prefaceTitleFont = nullptr;
    KFont* prefaceSubtitleFont = nullptr;
    KFont* captionFont = nullptr;
    KFont* itemTitleFont = nullptr;
    KFont* itemSubtitleFont = nullptr;
    KFont* originTitleFont = nullptr;
    KFont* originGenerationFont = nullptr;
    KFont* originNameFont = nullptr;
    KFont* originTextFont = nullptr;
    KFont* originMarkFont = nullptr;
    KFont* bodyFont = nullptr;
    KFont* nameFont = nullptr;
    KFont* lineageNoteFont = nullptr;
    KFont* generationFont = nullptr;
    KFont* smallBodyFont = nullptr;
    KFont* topBandFont = nullptr;
    KFont* fatherLineFont = nullptr;
    KFont* emphasisFont = nullptr;
    KFont* smallNumberFont = nullptr;
    // The measured page count of the lineage body (pagination).
    std::int32_t bodyPageCount = 0;
    // Spacing metrics of the book styles (pagination).
    std::int32_t generationBoxMarginTop = 0, generationBoxMarginBottom = 0;
    std::int32_t nameMarginTop = 0, nameMarginBottom = 0;
    std::int32_t topMarginWithBox = 0, topMarginWithoutBox = 0;
    std::int32_t headingColumnWidth = 0;

    // Fonts of the frames (CreateFrameFonts).
    struct FrameFonts {
        KFont* pageNumber = nullptr;
        KFont* topTitle = nullptr;
        KFont* subtitle = nullptr;
        KFont* volume = nullptr;
        KFont* middleTitle = nullptr;
        KFont* bottomTitle = nullptr;
        KFont* marginTitle = nullptr;
        KFont* secondMarginTitle = nullptr;
        KFont* lineageName = nullptr;
        KFont* lineageMemo = nullptr;
        KFont* topBand = nullptr;
        KFont* generation = nullptr;
        KFont* body = nullptr;
        KFont* headerLine = nullptr;
    } frameFonts;

    // Seconds of the phases of the last BuildPrintModel (the benchmark prints them).
    struct PhaseTimes {
        double lineages = 0, generate = 0, order = 0, verify = 0, other = 0;
        double read = 0, compose = 0;        // parts of generate: reading the rows, composing the texts
        double paginate = 0, pageLinks = 0;  // the page-number analysis: the pagination, the stored links
        double analysisStart = 0;            // its start on the performance counter, in seconds
    } phaseTimes;

    // The list of unprinted persons, shown when the user asks for it after the
    // completeness warning; false stops the model. Unset: the warning only.
    std::function<bool(BookDocument&)> showUnprintedPersons;
    // Called once 打印表 holds the book's persons (and the indexes, when a
    // question of the generator needs SQL), before the generator reads them.
    std::function<void(BookDocument&)> onTablesReady;
    // Run leaves the model to the destructor (the tests read it).
    bool keepModelAfterRun = false;
    // The persons the completeness check found missing (0 when complete).
    int unprintedReported = 0;
    // The year of the age tests; 0: the local clock's.
    int currentYear = 0;

    // The progress text, with the volume's name in front for a volume.
    void Progress(const wchar_t* text);
    bool Cancelled();
    // A font of spec's face at numerator / denominator of its size, with its
    // bold and italic when withStyle.
    KFont* CreateScaledFont(const FontSpec& spec, int numerator, int denominator, bool withStyle, bool vertical);
    // The style's frame around a body page: measures (dc null) or draws it
    // and leaves the body area in rect.
    void BodyPageFrame(BookEntry* first, int page, RECT* rect, HDC dc, const wchar_t* title);

protected:
    void FreeModel();
    void FreeRuns(std::vector<FormatRun>& runs);

private:
    struct Queries;
    std::unique_ptr<Queries> m_queries;
    std::unique_ptr<BodyStyle> m_bodyStyle;
    std::unique_ptr<KBusyWnd> m_ownBusy;
    // The first entry of each person in the chain so far, and the first that
    // is not name-only: the father lookups of the model.
    std::unordered_map<std::uint32_t, BookEntry*> m_entryById;
    std::unordered_map<std::uint32_t, BookEntry*> m_printedById;
    std::vector<BookEntry*> m_detached;   // merged 表详 entries that left the chain
    BookEntry* m_lineageFirst = nullptr;  // the current lineage's first entry while it is generated
    int m_quickThreshold = 99999;
    // LineageTitle's answers by (lineage << 3) + kind, only while they are kept.
    bool m_keepTitles = false;
    std::unordered_map<std::int64_t, std::pair<KString, KString>> m_keptTitles;

    bool CopyLineagePersons(int lineageId, int volumeOfRow, bool branchPrint);
    // The indexes of 打印表, made once a run (a later call does nothing).
    void CreatePrintTableIndexes();
    bool m_printIndexesMade = false;
    void ExtendBranchSelection();
    bool MergeShortLineages(const std::vector<struct LineageBlockRow>& blocks);
    void LoadRules();
    void ApplyRules(BookEntry* entry);
    bool VerifyCompleteness();
    void SplitSpouseParts();
    void ThinAncestorLines();
    void LinkFathers(BookEntry* from);
    void IndexEntries(BookEntry* from);
    void LinkSplitChildren(BookEntry* entry, BookEntry* part);
    int CurrentYear();
    void DropDaughtersFromChart();
    void MarkSuGenerations();
    // The entry order of the style and the chart order (BuildPrintModel's step after generating).
    void OrderEntriesAndChart(int plainGenerations);
    // The page-number analysis (BookRunMode::kPageAnalysis): paginates on a screen DC and
    // writes the page links of the placed persons in one unit; false when the
    // pagination stopped or the links could not be written.
    bool AnalysePageLinks(KDatabase& db, KPrintDocument& job, BookPaginator& paginator);
    // The page links of the placed persons, one bound statement each way;
    // false when a statement failed (the caller rolls back).
    bool WritePageLinks();
    void AppendFixedRuns();
    void LinkEntry(BookEntry* entry, BookEntry* parent, BookEntry** previousSibling);
    bool BornWithinSixtyYears(const PersonRecord& record);
    std::wstring PageText(int number) const;
    void OnwardNote(BookEntry* entry, const PersonRecord& r);
    void BackwardNote(BookEntry* entry, const PersonRecord& r);
    std::wstring VolumeNameOf(int bkid) const;
    int DetectDeceasedOf(int generation, const PersonRecord& r, int personId);
    void DrawMarginBand(BookEntry* first, int page, const RECT& body, HDC dc, const wchar_t* title);
    void DrawBodyFurniture(BookEntry* first, int page, RECT* rect, HDC dc, bool measureOnly);
    void DrawGenerationBands(HDC dc, BookEntry* first, const RECT& area, int G, bool traditional, bool poemCharacter,
                             const std::wstring& poemChar);
    void FrameLines(HDC dc, RECT* rect, bool bandAtRight, bool draw);
};

// The generation label (第…世, …世, 前…世, 始祖) of an absolute generation.
// alternatePlace: 1 the alternate number inside the numeral part, 2 at the
// end, else nowhere; prefix and suffix may be null.
struct GenerationLabelSource {
    const LayoutSettings* layout = nullptr;
    int firstGeneration = 1;      // 起始世数
    std::wstring generationPoem;  // 行辈
};
KString* FormatGenerationLabel(KString* out, const GenerationLabelSource& source, int generation, bool chineseNumerals,
                               int alternatePlace, bool tensWithShi, bool withZibei, bool zibeiWithTerm,
                               const wchar_t* prefix, const wchar_t* suffix);
// Pads a Chinese numeral with leading ○ to the digit count of maxNumber when
// "固定页码长度" is on; the new length. The buffer holds digits(maxNumber) + 1.
int PadChineseNumber(const LayoutSettings& layout, wchar_t* text, int maxNumber, int length);
// The characters after removing the chart text's noise: every '\' and the
// opening mark of every empty run pair.
void RemoveChartNoise(KString& text);
