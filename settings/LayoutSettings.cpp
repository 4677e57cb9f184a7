/*
 * Works on a fixed-size byte record of page layout settings, in which every setting is addressed
 * by a field descriptor holding its byte offset. The text and font accessors translate between
 * strings and those bytes, while the compile-time table kAllExtents, built from the same
 * descriptors, proves that no two listed fields overlap. LayoutChangeResetsPageLinks walks that
 * table again at run time to compare two records field by field. The remaining functions act on a
 * whole record: MakeCreationDefaults fills a new one, AssignBlob lays raw bytes over one,
 * NormaliseLayoutForStyle forces combinations that suit a style code, and
 * CopyLayoutSettingsKeepingIdentity transfers one while holding back selected fields.
 */
#include "settings/LayoutSettings.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace layout;

// ---- compile-time check that the field table is a partition of bytes ----------
struct Extent {
    // Counted in bytes from the start of the record, like the width below.
    std::uint16_t offset;
    std::uint16_t width;
};

// One overload per descriptor type, so the width follows from the type. Giving a field another
// type changes its extent in the table without an edit there.
constexpr Extent E(ByteField f) { return {f.offset, 1}; }
constexpr Extent E(FlagField f) { return {f.offset, 1}; }
constexpr Extent E(U16Field f) { return {f.offset, 2}; }
constexpr Extent E(U32Field f) { return {f.offset, 4}; }
constexpr Extent E(I32Field f) { return {f.offset, 4}; }
constexpr Extent E(ColourField f) { return {f.offset, 4}; }
// Text is stored in two-byte units, so 16 units take 32 bytes, the same width Face uses for a
// font's name.
constexpr Extent E(TextField f) { return {f.offset, std::uint16_t(f.units * 2)}; }
// A font occupies two separate places: 32 bytes of face name at offset and a four-byte attribute
// word at wordOffset. The two need not be adjacent, which is why each gets an extent of its own.
constexpr Extent Face(FontField f) { return {f.offset, 32}; }
constexpr Extent Word(FontField f) { return {f.wordOffset, 4}; }

// Expands to two table entries, so neither half of a font can be listed without the other.
#define KL_FONT(f) Face(f), Word(f)
// Every field of the record belongs here, in any order. A field left out escapes the overlap
// check, and if it lies past kPageLinkRelevantBytes, LayoutChangeResetsPageLinks does not notice
// when it changes.
constexpr Extent kAllExtents[] = {
    KL_FONT(kPageNumberFont),
    KL_FONT(kGenerationBoxFont),
    KL_FONT(kPersonNameFont),
    KL_FONT(kBodyFont),
    KL_FONT(kContentsTitleFont),
    KL_FONT(kContentsTextFont),
    KL_FONT(kPrefaceTitleFont),
    KL_FONT(kPrefaceTextFont),
    KL_FONT(kHorizontalHeadFont),
    KL_FONT(kFoldUpperMainTitleFont),
    KL_FONT(kVolumeNumberFont),
    KL_FONT(kFoldMiddleLowerTitleFont),
    KL_FONT(kFoldLowerMainTitleFont),
    KL_FONT(kMarginTitleFont),
    KL_FONT(kNameCaptionFont),
    KL_FONT(kSideBySideDatesFont),
    KL_FONT(kNameContentFont),
    KL_FONT(kChartNextRefFont),
    KL_FONT(kFoldUpperSubtitleFont),
    KL_FONT(kTopBarTitleFont),
    KL_FONT(kLineageNameFont),
    KL_FONT(kSecondMarginTitleFont),
    KL_FONT(kChartTitleFont),
    KL_FONT(kChartGenerationBoxFont),
    KL_FONT(kChartNameFont),
    KL_FONT(kChartPageNumberFont),
    KL_FONT(kChartMarkFont),
    KL_FONT(kWifeTitleFont),
    KL_FONT(kFatherRelationFont),
    KL_FONT(kChildrenCaptionFont),
    KL_FONT(kQuickIndexTitleFont),
    KL_FONT(kQuickIndexTextFont),
    KL_FONT(kChartLineageNoteFont),
    KL_FONT(kChildrenNameFont),
    KL_FONT(kWifeNameFont),
    KL_FONT(kGraveMapCaptionFont),
    KL_FONT(kOriginChartTitleFont),
    KL_FONT(kOriginChartGenerationFont),
    KL_FONT(kOriginChartNameFont),
    KL_FONT(kOriginChartTextFont),
    KL_FONT(kOriginChartContinueFont),
    KL_FONT(kChartFatherOrBranchFont),
    KL_FONT(kLineageNoteFont),
    KL_FONT(kPrefaceSubtitleFont),
    E(kHeadLeftText),
    E(kHeadMiddleText),
    E(kHeadRightText),
    E(kFoldUpperMainTitleText),
    E(kFoldUpperSubtitleText),
    E(kFootLeftText),
    E(kEvenPageTitleText),
    E(kFootRightText),
    E(kFoldLowerMainTitleText),
    E(kFoldMiddleLowerTitleText),
    E(kChapterPrefixText),
    E(kChapterSuffixText),
    E(kFootMiddleText),
    E(kHangingChartTopBarText),
    E(kAncestorListSuffixText),
    E(kSecondGenerationPrefixText),
    E(kNameFollowsPreviousEntry),
    E(kOriginChartLineSpacing),
    E(kContentsLineSpacing),
    E(kContentsCharSpacing),
    E(kBodyLineSpacing),
    E(kBodyCharSpacing),
    E(kPrefaceLineSpacing),
    E(kPrefaceCharSpacing),
    E(kSuLineageNotePlace),
    E(kGraveMapArrangement),
    E(kWifeTitleLayout),
    E(kSuOrderBySeniority),
    E(kDaughterSeniorityWords),
    E(kSonSeniorityWords),
    E(kBranchPrintAncestors),
    E(kBookSameGenerationTogether),
    E(kEveryLineageOnOddPage),
    E(kHangingChartNoCarryChildless),
    E(kChildlessIndent),
    E(kChartFromFatherChildren),
    E(kNoFatherRelation),
    E(kQuickIndexEndOnEvenPage),
    E(kPrefaceGridThickness),
    E(kHangingLineFirstColumn),
    E(kDaughtersWithoutSheng),
    E(kFirstLineageOnOddPage),
    E(kChartMarkPrefixChar),
    E(kGenerationBoxBorder),
    E(kModernNoTopBarTitle),
    E(kDeceasedNameAddsGong),
    E(kFatherNameAddsGong),
    E(kChartLineageNotePlace),
    E(kChartKind),
    E(kSuSeniorityForFather),
    E(kEntryCharsPerLine),
    E(kChartsTogether),
    E(kBookMergeSummaryText),
    E(kFatherRelationPlace),
    E(kSuGenerationAtTop),
    E(kFixedGenerationBoxWidth),
    E(kFixedLineageNameWidth),
    E(kSuSeparatorToTop),
    E(kSuAutoSeniority),
    E(kSuNamePlace),
    E(kPrefaceGridCells),
    E(kChartHeirMark),
    E(kChartDaughterMark),
    E(kQuickIndexFirstGeneration),
    E(kTraditionalCharacters),
    E(kDateCompletion),
    E(kWifeNameLayout),
    E(kHangingChartNoteLineSpacing),
    E(kNameDisplay),
    E(kNameLayout),
    E(kNamesOnly),
    E(kNoChildren),
    E(kNoUnnamedMembers),
    E(kNoCarryChildless),
    E(kZiForZhiZi),
    E(kBookNameOnlyToNextPage),
    E(kFirstChildNoBreak),
    E(kYoungestChildWords),
    E(kNamesNoBreak),
    E(kVolumeHeading),
    E(kNoBrackets),
    E(kGenerationNumeralJoiner),
    E(kBorderStyle),
    E(kTopBarText),
    E(kOldestLivingGeneration),
    E(kYoungestGongGeneration),
    E(kStyleCode),
    E(kGenerationsPerLineage),
    E(kOldGenealogyMode),
    E(kCreationStyleCode),
    E(kOldBookGenerationsPerLineage),
    E(kNormalGenerationsPerLineage),
    E(kGenerationPoemPlace),
    E(kPrintBranchInfo),
    E(kHorizontalContents),
    E(kHorizontalQuickIndex),
    E(kBookMergeShortLineages),
    E(kPunctuationMode),
    E(kGenerationOnEveryPage),
    E(kDaughterNoBreak),
    E(kChildrenBreakAnyway),
    E(kFatherChildPageNumbers),
    E(kHangingChartNoteCharSpacing),
    E(kAncestorListDepth),
    E(kBookBoxTopMargin),
    E(kBookBoxBottomMargin),
    E(kBookNameTopMargin),
    E(kBookNameBottomMargin),
    E(kBookInnerTopMarginBox),
    E(kBookInnerTopMarginOther),
    E(kPhotoSize),
    E(kAutoLineSpacing),
    E(kNoDaughtersOnChart),
    E(kSmallBracketText),
    E(kGraveMapMainTitleOnly),
    E(kAncestorListFromGeneration),
    E(kFirstLineIndent),
    E(kOriginChartCharSpacing),
    E(kEmptyLineageNewPage),
    E(kHangingIndent),
    E(kSuWivesAsEntries),
    E(kSuColumnLayout),
    E(kStandardWidthForMargin),
    E(kQuickIndexOrder),
    E(kChartLineSpacing),
    E(kSuFixedNameHeight),
    E(kHangingChartChildlessIndent),
    E(kGenerationsPerChart),
    E(kBookBoxOnEveryPage),
    E(kTrimMarkExtension),
    E(kSonNoBreak),
    E(kChapterNumberChinese),
    E(kHorizontalHeadStyle),
    E(kDaughterRelationZhiZi),
    E(kChildrenNoBreak),
    E(kThinHeadLines),
    E(kOfficialNameContentOnly),
    E(kChartNoUnnamedMembers),
    E(kContentsEndOnEvenPage),
    E(kSuUniformAncestorWords),
    E(kSuLineageTopBarTitle),
    E(kOnePageNumberBothSides),
    E(kNoAutoMarginWidth),
    E(kEntrySunkOneChar),
    E(kOriginChartCharsPerLine),
    E(kSeparateContentsPageNumbers),
    E(kSonsWithoutSheng),
    E(kFoldMarginWidth),
    E(kBookPhotoBelowName),
    E(kBookFatherBeforeName),
    E(kPrintAncestorList),
    E(kForceHeadsInPrefaceAndCharts),
    E(kHangingChartBranchInfo),
    E(kNoContinuationPageNumbers),
    E(kNamesSunkOneChar),
    E(kOuArrangeByFamily),
    E(kChartCharSpacing),
    E(kChartTextExtraction),
    E(kHangingNameToBorder),
    E(kHangingTextToBorder),
    E(kHangingNameToPrevious),
    E(kHangingTextToName),
    E(kHangingNewGenerationPage),
    E(kEntryAroundName),
    E(kDaughterOrderOnly),
    E(kLineChartFatherBeforeName),
    E(kHangingLineColour),
    E(kChartLineColour),
    E(kChartPoemInBox),
    E(kSuNoHorizontalSeparator),
    E(kSwapHeadsOnEvenPages),
    E(kOriginChartLineThickness),
    E(kDoubleFishTail),
    E(kChartBoxNoGrey),
    E(kChartNoBorder),
    E(kReverseGenerationBeforeSecond),
    E(kSecondGenerationOnly),
    E(kQuickIndexNameOrder),
    E(kSecondGenerationStart),
    E(kDoubleGenerationFrom),
    E(kUpperMainTitleInverse),
    E(kChartEntryPageReference),
    E(kNameAutoSpace),
    E(kGenerationWordChar),
    E(kHangingNoSeparatorAfterLineage),
    E(kChartLineThickness),
    E(kVerticalSeparatorAfterGeneration),
    E(kHangingLineOnCircle),
    E(kHangingLineThickness),
    E(kLowerMainTitleInverse),
    E(kBlankPagesPerVolume),
    E(kBookChineseGeneration),
    E(kBookTableLines),
    E(kResultColumns),
    E(kBookTableLineKind1),
    E(kBookTableLineThickness),
    E(kFoldDoublePageNumber),
    E(kQuickIndexNoSurname),
    E(kFoldResidence),
    E(kVolumeAboveMiddleTitle),
    E(kEntryFormOptions),
    E(kUpperSubtitleInverse),
    E(kOriginChartLineColour),
    E(kFoldPageNumberInverse),
    E(kUpperMainTitleFishTail),
    E(kLowerMainTitleFishTail),
    E(kSuHideYouShi),
    E(kBranchInfoLeader),
    E(kNoDiBeforeGeneration),
    E(kBookNoPoemInBox),
    E(kBoxChartChineseGeneration),
    E(kBoxChartChildKindNote),
    E(kBoxChartPoemWord),
    E(kContentsNoIndent),
    E(kBoxChartCircleAtLine),
    E(kLineChartUnlimitedNameWidth),
    E(kHangingChartNoCircle),
    E(kFixedPageNumberLength),
    E(kBookTableLineKind2),
    E(kAdoptedKindWithoutRelation),
    E(kContinuationWithoutTi),
};
#undef KL_FONT

// Sorts the extents by offset and then compares neighbours, which is enough to find any overlap.
// Bytes that belong to no field are accepted: the check proves that fields are disjoint and inside
// the record, not that they fill it.
constexpr bool FieldsArePartition() {
    constexpr std::size_t n = sizeof(kAllExtents) / sizeof(kAllExtents[0]);
    // The table is constant, so the sort needs a copy to work on.
    std::array<Extent, n> sorted{};
    for (std::size_t i = 0; i < n; ++i) sorted[i] = kAllExtents[i];
    std::sort(sorted.begin(), sorted.end(), [](Extent a, Extent b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < n; ++i) {
        // The sum is computed as int, so a large 16-bit offset cannot wrap round and slip under
        // kSize. Rejecting zero width also means that two fields at one offset fail the next test
        // whichever way they were sorted.
        if (sorted[i].width == 0 || sorted[i].offset + sorted[i].width > LayoutSettings::kSize) return false;
        // Touching is allowed: a 32-byte face at offset 100 ends at 132, so the next field may
        // start at 132 but not at 131.
        if (i + 1 < n && sorted[i].offset + sorted[i].width > sorted[i + 1].offset) return false;
    }
    return true;
}
static_assert(FieldsArePartition(), "two layout fields share a byte or a field runs past the record");
static_assert(kChartLineageNoteFont.wordOffset == 1712, "the chart lineage-description word lives apart");
// The upper bound keeps the prefix comparison in LayoutChangeResetsPageLinks inside the record.
static_assert(kPageLinkRelevantBytes % 4 == 0 && kPageLinkRelevantBytes < LayoutSettings::kSize);

// Indexed by size code, in parallel with kSizeNames: code 4 gives 160 here and 三号 there. Both
// tables must keep the same order and length, because the callers test the code against 10 before
// indexing either.
constexpr unsigned kSizeTenths[10] = {260, 240, 220, 180, 160, 150, 140, 120, 105, 90};
const wchar_t* const kSizeNames[10] = {L"一号",   L"小一号", L"二号",   L"小二号", L"三号",
                                       L"小三号", L"四号",   L"小四号", L"五号",   L"小五号"};

}  // namespace

// An explicit size in the word takes precedence over the size code; zero means that none is set.
// With no explicit size, code 6 gives 140, and a code of 10 or more gives 0, which callers must
// take as no known size.
unsigned fontword::SizeInTenths(std::uint32_t word) {
    if (unsigned explicitSize = ExplicitSize(word)) return explicitSize;
    unsigned code = SizeCode(word);
    return code < 10 ? kSizeTenths[code] : 0;
}

// Builds a description such as 宋体，小四号，粗体 from a face of 宋体, size code 7 and the bold bit. The size
// part is left out when there is neither an explicit size nor a code below 10, and the width part
// appears only when it differs from 100 percent.
std::wstring FormatFontText(const FontSpec& font) {
    std::wstring text = font.face;
    if (unsigned explicitSize = fontword::ExplicitSize(font.word)) {
        text += L"，" + std::to_wstring(explicitSize) + L"px";
    } else if (fontword::SizeCode(font.word) < 10) {
        text += L"，";
        text += kSizeNames[fontword::SizeCode(font.word)];
    }
    if (font.word & fontword::kBold) text += L"，粗体";
    if (font.word & fontword::kItalic) text += L"，倾斜";
    if (font.word & fontword::kUnderline) text += L"，下划线";
    if (font.word & fontword::kStrikeOut) text += L"，删除线";
    if (unsigned width = fontword::WidthPercent(font.word); width != 100)
        text += L"，加宽" + std::to_wstring(width) + L"%";
    return text;
}

// Reads up to the first zero unit or the end of the field, whichever comes first, so a field
// filled to its last unit without a terminator is still read within its bounds.
std::wstring LayoutSettings::Get(layout::TextField f) const {
    std::wstring text;
    for (std::size_t i = 0; i < f.units; ++i) {
        wchar_t c = static_cast<wchar_t>(ReadU16(f.offset + 2 * i));
        if (c == 0) break;
        text += c;
    }
    return text;
}

// Stores at most units - 1 characters and cuts off the rest without telling the caller; a 16-unit
// field holds 15.
void LayoutSettings::Set(layout::TextField f, std::wstring_view text) {
    std::size_t n = std::min<std::size_t>(text.size(), f.units - 1u);
    // Writes the whole field, not just the text. The zeros terminate the string and wipe the tail
    // of a longer earlier value, so equal texts written through here are also equal bytes, which
    // the memcmp in LayoutChangeResetsPageLinks depends on.
    for (std::size_t i = 0; i < f.units; ++i)
        WriteU16(f.offset + 2 * i, i < n ? static_cast<std::uint16_t>(text[i]) : 0);
}

// Treats the 32 face bytes as a temporary 16-unit text field, so the name follows the same reading
// rules as any other text.
FontSpec LayoutSettings::Get(layout::FontField f) const {
    FontSpec font;
    font.face = Get(layout::TextField{f.offset, 16});
    font.word = ReadU32(f.wordOffset);
    return font;
}

// The face name is cut to 15 characters by the text setter, while the attribute word is written
// unchanged to its own offset.
void LayoutSettings::Set(layout::FontField f, const FontSpec& font) {
    Set(layout::TextField{f.offset, 16}, font.face);
    WriteU32(f.wordOffset, font.word);
}

// Overwrites the front of the record and returns how many bytes were taken. A blob longer than
// kSize is cut; a shorter one leaves the remaining bytes as they were, so the contents before the
// call decide the values of the fields it doesn't reach. Null data or a size of zero changes
// nothing and returns 0.
std::size_t LayoutSettings::AssignBlob(const void* data, std::size_t size) {
    std::size_t n = std::min(size, kSize);
    if (data && n)
        std::memcpy(m_bytes.data(), data, n);
    else
        n = 0;
    return n;
}

// Changes only the settings that conflict with the given style code. The code itself is not
// written to the record, so storing it in kStyleCode is up to the caller. The order matters, since
// later steps look at values that earlier ones may have replaced.
void NormaliseLayoutForStyle(LayoutSettings& s, int code) {
    if (IsHangingLineStyle(code) && s.Get(kNameDisplay) == 0) s.Set(kNameDisplay, 1);

    if (IsSuStyle(code)) {
        if (s.Get(kChartKind) == 1 || s.Get(kChartKind) == 2) s.Set(kChartKind, 3);
        if (s.Get(kBorderStyle) == 8) s.Set(kBorderStyle, 0);
        // Printing the ancestor list depends on kFatherRelationPlace being 2. Otherwise the
        // switch, its depth and the uniform wording are cleared together, so that no depth remains
        // for a list that is off. With place 2 and the list on, the depth is forced to 2; with the
        // list off, the stored depth is left alone.
        if (s.Get(kFatherRelationPlace) != 2) {
            s.Set(kPrintAncestorList, false);
            s.Set(kAncestorListDepth, 0);
            s.Set(kSuUniformAncestorWords, false);
        } else if (s.Get(kPrintAncestorList)) {
            s.Set(kAncestorListDepth, 2);
        }
    }

    // Here the ancestor list depends on name layout 3 instead. With layout 3 and the list on, the
    // depth becomes 2; any other combination switches the list off and zeroes the depth.
    if (code == 9) {
        if (s.Get(kNameLayout) == 3 && s.Get(kPrintAncestorList)) {
            s.Set(kAncestorListDepth, 2);
        } else {
            s.Set(kPrintAncestorList, false);
            s.Set(kAncestorListDepth, 0);
        }
    }
    if (code == 10 && s.Get(kNameLayout) == 3) s.Set(kNameLayout, 2);
    // Replaces whatever foot text was there, including one the user entered. The %page% marker is
    // stored literally.
    if (IsBookStyle(code)) s.Set(kFootMiddleText, L"·%page%·");

    // Hanging-line charts exist only in the traditional styles and always
    // stand together before the entries.
    std::uint8_t chart = s.Get(kChartKind);
    // The assignment inside the call also updates the local copy, so a chart turned from 3 into 2
    // no longer meets the next condition and kChartsTogether keeps its value. The kind has to be
    // read after the Su step above, which can itself turn 1 or 2 into 3.
    if (chart == 3 && !IsTraditionalStyle(code)) s.Set(kChartKind, chart = 2);
    if (chart == 3) s.Set(kChartsTogether, 1);
}

namespace {

// The fields past the first kPageLinkRelevantBytes that never move a page or
// change a printed number: colours, line kinds and thicknesses, the result
// list's columns and the entry forms' options.
constexpr Extent kLayoutNeutralExtents[] = {
    {kHangingLineColour.offset, 4},     {kChartLineColour.offset, 4},        {kOriginChartLineThickness.offset, 1},
    {kChartLineThickness.offset, 1},    {kHangingLineThickness.offset, 1},   {kResultColumns.offset, 4},
    {kBookTableLineKind1.offset, 1},    {kBookTableLineThickness.offset, 1}, {kEntryFormOptions.offset, 1},
    {kOriginChartLineColour.offset, 4}, {kBookTableLineKind2.offset, 1},
};

// Comparing offsets alone is enough, because the static_assert on the table guarantees that no two
// listed fields start at the same byte.
constexpr bool IsLayoutNeutral(Extent field) {
    for (Extent neutral : kLayoutNeutralExtents)
        if (neutral.offset == field.offset) return true;
    return false;
}

}  // namespace

// Returns true when moving from one record to the other may change pages or printed numbers. A
// field past the prefix counts by default, so a newly added one causes a reset until it is entered
// in kLayoutNeutralExtents.
bool LayoutChangeResetsPageLinks(const LayoutSettings& before, const LayoutSettings& after) {
    // The prefix is compared as raw bytes, so here even a difference in a byte that no field owns
    // counts as a change.
    if (std::memcmp(before.Data(), after.Data(), kPageLinkRelevantBytes) != 0) return true;
    // Past those bytes only the named fields are read; every one of them
    // counts unless it is known to leave the pages as they are.
    for (Extent field : kAllExtents) {
        // Fields starting in the prefix were covered by the comparison above. A font may be split
        // by this test, since its face and its word are separate extents and each is judged by its
        // own offset.
        if (field.offset < kPageLinkRelevantBytes || IsLayoutNeutral(field)) continue;
        if (std::memcmp(before.Data() + field.offset, after.Data() + field.offset, field.width) != 0) return true;
    }
    return false;
}

// Gives target all of source's settings except the left head text, the upper main title, the style
// block and the generations per chart, which stay as target had them.
void CopyLayoutSettingsKeepingIdentity(LayoutSettings& target, const LayoutSettings& source) {
    // The old values must be saved before the assignment below overwrites the whole record.
    LayoutSettings kept = target;
    target = source;
    target.Set(kHeadLeftText, kept.Get(kHeadLeftText));
    target.Set(kFoldUpperMainTitleText, kept.Get(kFoldUpperMainTitleText));
    // Restores a run of raw bytes, both end offsets included, rather than named fields. What is
    // kept therefore depends on the record's layout: moving a field into or out of this range
    // changes whether it survives the copy.
    for (std::size_t o = kStyleCode.offset; o <= kNormalGenerationsPerLineage.offset; ++o)
        target.SetByteAt(o, kept.ByteAt(o));
    target.Set(kGenerationsPerChart, kept.Get(kGenerationsPerChart));
}

// Builds the record for a new genealogy from the creator's choices. Settings not assigned here,
// such as kWifeTitleFont and kChildrenCaptionFont, keep what a default-constructed LayoutSettings
// holds. NormaliseLayoutForStyle is not called, so its rules for the chosen style have not been
// applied to the result.
LayoutSettings MakeCreationDefaults(const LayoutCreationChoices& c) {
    LayoutSettings s;
    // Captures the record by reference, so each call writes straight into the object returned at
    // the end. Only a size code is passed on, never an explicit size.
    auto font = [&s](FontField f, const wchar_t* face, unsigned sizeCode) {
        s.Set(f, FontSpec{face, fontword::Make(sizeCode)});
    };
    const wchar_t* song = L"宋体";
    const wchar_t* hei = L"黑体";
    // Size codes: 2 二号, 3 小二号, 4 三号, 5 小三号, 6 四号, 7 小四号, 8 五号, 9 小五号.
    font(kPageNumberFont, song, 7);
    font(kGenerationBoxFont, hei, 4);
    font(kPersonNameFont, hei, 5);
    font(kBodyFont, song, 6);
    font(kContentsTitleFont, hei, 2);
    font(kContentsTextFont, song, 8);
    font(kPrefaceTitleFont, hei, 3);
    font(kPrefaceTextFont, song, 6);
    for (FontField f : {kHorizontalHeadFont, kFoldUpperMainTitleFont, kVolumeNumberFont, kFoldMiddleLowerTitleFont,
                        kFoldLowerMainTitleFont, kMarginTitleFont})
        font(f, hei, 3);
    font(kSideBySideDatesFont, song, 6);
    font(kChartNextRefFont, song, 9);
    font(kFoldUpperSubtitleFont, hei, 6);
    font(kTopBarTitleFont, hei, 5);
    font(kLineageNameFont, hei, 4);
    font(kSecondMarginTitleFont, song, 7);
    font(kChartTitleFont, hei, 5);
    font(kChartGenerationBoxFont, hei, 8);
    for (FontField f : {kChartNameFont, kChartPageNumberFont, kChartMarkFont}) font(f, hei, 9);
    font(kFatherRelationFont, song, 6);
    font(kQuickIndexTitleFont, hei, 2);
    font(kQuickIndexTextFont, song, 8);
    font(kChartLineageNoteFont, hei, 9);
    font(kGraveMapCaptionFont, song, 8);
    font(kOriginChartTitleFont, hei, 4);
    font(kOriginChartGenerationFont, hei, 4);
    font(kOriginChartNameFont, hei, 5);
    font(kOriginChartTextFont, song, 6);
    font(kOriginChartContinueFont, song, 8);
    font(kChartFatherOrBranchFont, hei, 9);
    font(kLineageNoteFont, song, 6);
    font(kPrefaceSubtitleFont, song, 9);

    // The same name goes into the left head and, below, the upper main title, each cut to the
    // length of its own field. These are the two texts that CopyLayoutSettingsKeepingIdentity
    // preserves.
    s.Set(kHeadLeftText, c.genealogyName);
    s.Set(kHeadMiddleText, L"%name%");
    s.Set(kFoldUpperMainTitleText, c.genealogyName);
    s.Set(kChapterPrefixText, L"第");
    s.Set(kChapterSuffixText, L"部分 ");

    for (ByteField f : {kOriginChartLineSpacing, kContentsLineSpacing, kBodyLineSpacing, kPrefaceLineSpacing})
        s.Set(f, 150);
    for (ByteField f : {kContentsCharSpacing, kPrefaceCharSpacing, kChartCharSpacing, kOriginChartLineThickness,
                        kChartLineThickness, kHangingLineThickness})
        s.Set(f, 100);
    s.Set(kBodyCharSpacing, 125);
    s.Set(kOriginChartCharSpacing, 125);
    s.Set(kGraveMapArrangement, 1);
    s.Set(kBookSameGenerationTogether, true);
    s.Set(kNameDisplay, 1);
    s.Set(kChartPoemInBox, true);
    s.Set(kDoubleFishTail, true);
    s.Set(kGenerationBoxBorder, 6);
    s.Set(kEntryCharsPerLine, 5);
    s.Set(kOriginChartCharsPerLine, 5);
    for (ByteField f : {kHangingChartNoteLineSpacing, kHangingChartNoteCharSpacing, kChartLineSpacing}) s.Set(f, 120);
    for (ByteField f : {kBookBoxTopMargin, kBookNameTopMargin, kBookInnerTopMarginBox, kBookInnerTopMarginOther})
        s.Set(f, 32);
    s.Set(kBookBoxBottomMargin, 25);
    s.Set(kBookNameBottomMargin, 12);
    for (ByteField f : {kHangingNameToBorder, kHangingTextToBorder, kHangingNameToPrevious, kHangingTextToName})
        s.Set(f, 8);
    s.Set(kChartMarkPrefixChar, 0x25B2);  // ▲
    s.Set(kBranchInfoLeader, 0x25B2);
    s.Set(kGenerationWordChar, 0x8F88);  // 辈 of 字辈
    s.Set(kSecondGenerationStart, 1);
    s.Set(kResultColumns, c.founderTypedByEntryRules ? 0x1FFF7249u : 1u);

    // The current style and the creation style start out equal, and the one generation count fills
    // three fields, so that all of them agree in a new record.
    s.Set(kStyleCode, c.styleCode);
    s.Set(kCreationStyleCode, c.styleCode);
    s.Set(kGenerationsPerLineage, c.generationsPerLineage);
    s.Set(kOldBookGenerationsPerLineage, c.generationsPerLineage);
    s.Set(kNormalGenerationsPerLineage, c.generationsPerLineage);
    s.Set(kOldGenealogyMode, c.oldGenealogyMode);
    // Kept by CopyLayoutSettingsKeepingIdentity through a separate assignment, outside the byte
    // range it restores from kStyleCode onwards.
    s.Set(kGenerationsPerChart, c.generationsPerChart);
    return s;
}
