/*
 * Maps the layout-settings record: each constant gives the place of one value, and its type says
 * how the bytes there are read. Nothing here reads or writes; code that does so takes a constant
 * and applies the width and encoding its type stands for. Fonts, texts and options are listed in
 * separate groups, but in the record they interleave, so the free space around an offset shows
 * only when all groups are taken together. The end of the table adds the bits of one option byte
 * and the limit used for deciding whether page links stay valid.
 */
#pragma once
// Every field of the layout-settings record, by byte offset, width and
// encoding. The offsets are part of the file format of every genealogy
// database (the record is stored byte for byte in config.设置), so they are
// written out here as numbers and never derived from a struct layout.
//
// Invariants:
//  1. No two fields share a byte and every field lies inside the 2876 bytes
//     (checked at compile time in LayoutSettings.cpp).
//  2. Multi-byte integers are little-endian; texts are UTF-16LE, zero-
//     terminated inside their units.
//  3. A font is a 32-byte face name and a 32-bit font word; one font keeps
//     its word away from its face (the chart lineage description).
#include <cstddef>
#include <cstdint>

// The table is aligned by hand: one field a line, offsets in one column.
// clang-format off
namespace layout {

// The field structs share one shape but are distinct types without conversions between them, so a
// function written for one kind does not accept another by mistake. A value here runs from 0 to
// 255.
struct ByteField   { std::uint16_t offset; };   // u8 option
// Test against zero, not against 1: a stored 2 is on as well. Two flags that are both on may
// therefore differ as raw bytes.
struct FlagField   { std::uint16_t offset; };   // 0 off, any other value on
// Two bytes, low one first: 34 12 reads as 0x1234. Because the order is fixed by the record, it
// does not depend on the machine.
struct U16Field    { std::uint16_t offset; };
struct U32Field    { std::uint16_t offset; };
// Takes the same four bytes as U32Field but with a sign: FF FF FF FF is -1 here and 4294967295
// there.
struct I32Field    { std::uint16_t offset; };
// Four bytes in the order red, green, blue and a high byte, so RGB(255, 128, 0) is stored as FF 80
// 00 00.
struct ColourField { std::uint16_t offset; };   // COLORREF, red in the low byte
// The size counts 16-bit units, not bytes, and includes the terminator: 32 units take 64 bytes and
// hold at most 31 units of text. A character outside the basic plane uses two of them.
struct TextField   { std::uint16_t offset; std::uint16_t units; };
// The face takes 32 bytes, which is 16 units or 15 characters and the terminator. The word has an
// offset of its own because it does not always follow the face, so read it through wordOffset and
// never as offset + 32.
struct FontField   { std::uint16_t offset; std::uint16_t wordOffset; };

// For the usual font, whose word directly follows its face: Font(1740) gives {1740, 1772} and ends
// before 1776. The sum is computed as int, and the cast is needed because braces allow no
// narrowing of a value that is not constant.
constexpr FontField Font(std::uint16_t offset) { return {offset, std::uint16_t(offset + 32)}; }

// --- fonts (44) -----------------------------------------------------------
inline constexpr FontField kPageNumberFont            = Font(0);
// From 0 to 936 the fonts stand without a gap, 36 bytes each: 32 for the face and 4 for the word.
// A font cannot grow or be inserted here without moving its neighbours.
inline constexpr FontField kGenerationBoxFont         = Font(36);
inline constexpr FontField kPersonNameFont            = Font(72);
inline constexpr FontField kBodyFont                  = Font(108);   // source of the "empty" fonts
inline constexpr FontField kContentsTitleFont         = Font(144);
inline constexpr FontField kContentsTextFont          = Font(180);
inline constexpr FontField kPrefaceTitleFont          = Font(216);
inline constexpr FontField kPrefaceTextFont           = Font(252);
inline constexpr FontField kHorizontalHeadFont        = Font(288);
inline constexpr FontField kFoldUpperMainTitleFont    = Font(324);
inline constexpr FontField kVolumeNumberFont          = Font(360);
inline constexpr FontField kFoldMiddleLowerTitleFont  = Font(396);
inline constexpr FontField kFoldLowerMainTitleFont    = Font(432);
inline constexpr FontField kMarginTitleFont           = Font(468);
inline constexpr FontField kNameCaptionFont           = Font(504);   // empty by default
inline constexpr FontField kSideBySideDatesFont       = Font(540);
inline constexpr FontField kNameContentFont           = Font(576);   // empty by default
inline constexpr FontField kChartNextRefFont          = Font(612);
inline constexpr FontField kFoldUpperSubtitleFont     = Font(648);
inline constexpr FontField kTopBarTitleFont           = Font(684);
inline constexpr FontField kLineageNameFont           = Font(720);
inline constexpr FontField kSecondMarginTitleFont     = Font(756);
inline constexpr FontField kChartTitleFont            = Font(792);
inline constexpr FontField kChartGenerationBoxFont    = Font(828);
inline constexpr FontField kChartNameFont             = Font(864);
inline constexpr FontField kChartPageNumberFont       = Font(900);
// Ends at 936 + 36 = 972, exactly where the first text, kHeadLeftText, begins.
inline constexpr FontField kChartMarkFont             = Font(936);
// The fonts resume here after the texts and the first block of options. Three of them fill 1740 to
// 1847, then four option bytes come before the next font at 1852.
inline constexpr FontField kWifeTitleFont             = Font(1740);  // empty by default
inline constexpr FontField kFatherRelationFont        = Font(1776);
inline constexpr FontField kChildrenCaptionFont       = Font(1812);  // empty by default
inline constexpr FontField kQuickIndexTitleFont       = Font(1852);
inline constexpr FontField kQuickIndexTextFont        = Font(1888);
// The split font: its face fills 1960 to 1991 and its word lies at 1712 to 1715, among the
// options. Font(1960) would be wrong here, as it would put the word at 1992, on top of the face of
// kChildrenNameFont.
inline constexpr FontField kChartLineageNoteFont      = {1960, 1712};
inline constexpr FontField kChildrenNameFont          = Font(1992);  // empty by default
inline constexpr FontField kWifeNameFont              = Font(2028);  // empty by default
// Seven fonts in a row start here: 2132 + 7 * 36 = 2384, the offset of
// kSeparateContentsPageNumbers.
inline constexpr FontField kGraveMapCaptionFont       = Font(2132);
inline constexpr FontField kOriginChartTitleFont      = Font(2168);
inline constexpr FontField kOriginChartGenerationFont = Font(2204);
inline constexpr FontField kOriginChartNameFont       = Font(2240);
inline constexpr FontField kOriginChartTextFont       = Font(2276);
inline constexpr FontField kOriginChartContinueFont   = Font(2312);
inline constexpr FontField kChartFatherOrBranchFont   = Font(2348);
inline constexpr FontField kLineageNoteFont           = Font(2432);
// The last font ends at 2512. The bytes from there to 2575 have no name in this table, yet they
// lie below kPageLinkRelevantBytes and so count in the repagination comparison.
inline constexpr FontField kPrefaceSubtitleFont       = Font(2476);

// --- texts ------------------------------------------------------------------
inline constexpr TextField kHeadLeftText              = {972, 32};   // genealogy name
inline constexpr TextField kHeadMiddleText            = {1036, 32};  // "%name%"
inline constexpr TextField kHeadRightText             = {1100, 32};
inline constexpr TextField kFoldUpperMainTitleText    = {1164, 32};  // genealogy name
inline constexpr TextField kFoldUpperSubtitleText     = {1228, 32};
inline constexpr TextField kFootLeftText              = {1292, 32};
inline constexpr TextField kEvenPageTitleText         = {1356, 32};
inline constexpr TextField kFootRightText             = {1420, 32};
inline constexpr TextField kFoldLowerMainTitleText    = {1484, 32};
// The tenth text of 64 bytes in a row: 972 + 10 * 64 = 1612, where the options start.
inline constexpr TextField kFoldMiddleLowerTitleText  = {1548, 32};
// Four units leave room for three and the terminator. The 8 bytes end at 1940, where the suffix
// begins.
inline constexpr TextField kChapterPrefixText         = {1932, 4};   // "第"
// The space in the value takes a unit like any character, so the text shown uses three of the five
// available. The 12 bytes end at 1952.
inline constexpr TextField kChapterSuffixText         = {1940, 6};   // "部分 "
inline constexpr TextField kFootMiddleText            = {2064, 32};
// Half the size of the other head and foot texts: 15 units and the terminator. A text that fits
// kFootMiddleText may be too long here, and the overrun would land in kChartTextExtraction at
// 2428.
inline constexpr TextField kHangingChartTopBarText    = {2396, 16};
// Lies between option bytes: its 8 bytes run from 2624 to 2631, and kFoldResidence follows at
// 2632.
inline constexpr TextField kAncestorListSuffixText    = {2624, 4};
// Its 8 bytes end at 2644, directly before the colour kOriginChartLineColour.
inline constexpr TextField kSecondGenerationPrefixText = {2636, 4};

// --- options, in offset order -------------------------------------------------
inline constexpr FlagField kNameFollowsPreviousEntry      = {1612};
inline constexpr ByteField kOriginChartLineSpacing        = {1613};
inline constexpr ByteField kContentsLineSpacing           = {1614};
inline constexpr ByteField kContentsCharSpacing           = {1615};
inline constexpr ByteField kBodyLineSpacing               = {1616};
inline constexpr ByteField kBodyCharSpacing               = {1617};
inline constexpr ByteField kPrefaceLineSpacing            = {1618};
inline constexpr ByteField kPrefaceCharSpacing            = {1619};
inline constexpr ByteField kSuLineageNotePlace            = {1620};
inline constexpr ByteField kGraveMapArrangement           = {1621};
inline constexpr ByteField kWifeTitleLayout               = {1622};
inline constexpr FlagField kSuOrderBySeniority            = {1623};
inline constexpr FlagField kDaughterSeniorityWords        = {1624};
inline constexpr FlagField kSonSeniorityWords             = {1625};
inline constexpr FlagField kBranchPrintAncestors          = {1626};
inline constexpr FlagField kBookSameGenerationTogether    = {1627};
inline constexpr FlagField kEveryLineageOnOddPage         = {1628};
inline constexpr FlagField kHangingChartNoCarryChildless  = {1629};
inline constexpr FlagField kChildlessIndent               = {1630};
inline constexpr FlagField kChartFromFatherChildren       = {1631};
inline constexpr FlagField kNoFatherRelation              = {1632};
inline constexpr FlagField kQuickIndexEndOnEvenPage       = {1633};
// Though a thickness, it lies below kPageLinkRelevantBytes, so changing it counts as a change that
// invalidates the page links; the thicknesses from 2576 on do not.
inline constexpr ByteField kPrefaceGridThickness          = {1634};
inline constexpr FlagField kHangingLineFirstColumn        = {1635};
inline constexpr FlagField kDaughtersWithoutSheng         = {1636};
inline constexpr FlagField kFirstLineageOnOddPage         = {1637};
// Occupies 1638 and 1639, one UTF-16 unit without a terminator, so the value must not be read as a
// text.
inline constexpr U16Field  kChartMarkPrefixChar           = {1638};
inline constexpr ByteField kGenerationBoxBorder           = {1640};
inline constexpr FlagField kModernNoTopBarTitle           = {1641};
inline constexpr FlagField kDeceasedNameAddsGong          = {1642};
inline constexpr FlagField kFatherNameAddsGong            = {1643};
inline constexpr ByteField kChartLineageNotePlace         = {1644};
inline constexpr ByteField kChartKind                     = {1645};
inline constexpr FlagField kSuSeniorityForFather          = {1646};
inline constexpr ByteField kEntryCharsPerLine             = {1647};
inline constexpr ByteField kChartsTogether                = {1648};
inline constexpr FlagField kBookMergeSummaryText          = {1649};
inline constexpr ByteField kFatherRelationPlace           = {1650};
inline constexpr FlagField kSuGenerationAtTop             = {1651};
inline constexpr ByteField kFixedGenerationBoxWidth       = {1652};
inline constexpr ByteField kFixedLineageNameWidth         = {1653};
inline constexpr FlagField kSuSeparatorToTop              = {1654};
inline constexpr FlagField kSuAutoSeniority               = {1655};
inline constexpr ByteField kSuNamePlace                   = {1656};
inline constexpr ByteField kPrefaceGridCells              = {1657};
inline constexpr ByteField kChartHeirMark                 = {1658};
inline constexpr ByteField kChartDaughterMark             = {1659};
// Two bytes allow numbers up to 65535. Narrowing it to a byte would turn 300 into 44.
inline constexpr U16Field  kQuickIndexFirstGeneration     = {1660};
inline constexpr FlagField kTraditionalCharacters         = {1662};
inline constexpr ByteField kDateCompletion                = {1663};
inline constexpr ByteField kWifeNameLayout                = {1664};
inline constexpr ByteField kHangingChartNoteLineSpacing   = {1665};
inline constexpr ByteField kNameDisplay                   = {1666};
inline constexpr ByteField kNameLayout                    = {1667};
inline constexpr FlagField kNamesOnly                     = {1668};
inline constexpr FlagField kNoChildren                    = {1669};
inline constexpr FlagField kNoUnnamedMembers              = {1670};
inline constexpr FlagField kNoCarryChildless              = {1671};
inline constexpr FlagField kZiForZhiZi                    = {1672};
inline constexpr FlagField kBookNameOnlyToNextPage        = {1673};
inline constexpr FlagField kFirstChildNoBreak             = {1674};
inline constexpr FlagField kYoungestChildWords            = {1675};
inline constexpr FlagField kNamesNoBreak                  = {1676};
inline constexpr FlagField kVolumeHeading                 = {1677};
inline constexpr FlagField kNoBrackets                    = {1678};
inline constexpr FlagField kGenerationNumeralJoiner       = {1679};
// The first of four signed 32-bit values, at 1680, 1684, 1688 and 1692. They end at 1696, where
// single bytes resume.
inline constexpr I32Field  kBorderStyle                   = {1680};
inline constexpr I32Field  kTopBarText                    = {1684};
inline constexpr I32Field  kOldestLivingGeneration        = {1688};
inline constexpr I32Field  kYoungestGongGeneration        = {1692};
inline constexpr ByteField kStyleCode                     = {1696};
inline constexpr ByteField kGenerationsPerLineage         = {1697};
inline constexpr FlagField kOldGenealogyMode              = {1698};
inline constexpr ByteField kCreationStyleCode             = {1699};
inline constexpr ByteField kOldBookGenerationsPerLineage  = {1700};
inline constexpr ByteField kNormalGenerationsPerLineage   = {1701};
inline constexpr ByteField kGenerationPoemPlace           = {1702};
inline constexpr FlagField kPrintBranchInfo               = {1703};
inline constexpr FlagField kHorizontalContents            = {1704};
inline constexpr FlagField kHorizontalQuickIndex          = {1705};
inline constexpr FlagField kBookMergeShortLineages        = {1706};
inline constexpr FlagField kPunctuationMode               = {1707};
inline constexpr FlagField kGenerationOnEveryPage         = {1708};
inline constexpr FlagField kDaughterNoBreak               = {1709};
inline constexpr FlagField kChildrenBreakAnyway           = {1710};
// The last byte before the font word at 1712; a wider write here would change the styles or size
// of kChartLineageNoteFont.
inline constexpr FlagField kFatherChildPageNumbers        = {1711};
// +1712: the font word of kChartLineageNoteFont.
inline constexpr ByteField kHangingChartNoteCharSpacing   = {1716};
inline constexpr ByteField kAncestorListDepth             = {1717};
inline constexpr ByteField kBookBoxTopMargin              = {1718};
inline constexpr ByteField kBookBoxBottomMargin           = {1719};
inline constexpr ByteField kBookNameTopMargin             = {1720};
inline constexpr ByteField kBookNameBottomMargin          = {1721};
inline constexpr ByteField kBookInnerTopMarginBox         = {1722};
inline constexpr ByteField kBookInnerTopMarginOther       = {1723};
// Fills 1724 to 1727; written as a single byte it would keep three old bytes of the former value.
inline constexpr I32Field  kPhotoSize                     = {1724};
inline constexpr FlagField kAutoLineSpacing               = {1728};
inline constexpr FlagField kNoDaughtersOnChart            = {1729};
inline constexpr FlagField kSmallBracketText              = {1730};
inline constexpr FlagField kGraveMapMainTitleOnly         = {1731};
inline constexpr U16Field  kAncestorListFromGeneration    = {1732};
inline constexpr ByteField kFirstLineIndent               = {1734};
inline constexpr ByteField kOriginChartCharSpacing        = {1735};
inline constexpr FlagField kEmptyLineageNewPage           = {1736};
inline constexpr ByteField kHangingIndent                 = {1737};
inline constexpr FlagField kSuWivesAsEntries              = {1738};
inline constexpr ByteField kSuColumnLayout                = {1739};
// These four bytes, 1848 to 1851, fit exactly between the end of kChildrenCaptionFont and the
// start of kQuickIndexTitleFont.
inline constexpr FlagField kStandardWidthForMargin        = {1848};
inline constexpr ByteField kQuickIndexOrder               = {1849};
inline constexpr ByteField kChartLineSpacing              = {1850};
inline constexpr ByteField kSuFixedNameHeight             = {1851};
inline constexpr FlagField kHangingChartChildlessIndent   = {1924};
inline constexpr ByteField kGenerationsPerChart           = {1925};
inline constexpr FlagField kBookBoxOnEveryPage            = {1926};
inline constexpr ByteField kTrimMarkExtension             = {1927};
inline constexpr FlagField kSonNoBreak                    = {1928};
inline constexpr FlagField kChapterNumberChinese          = {1929};
// Listed as 16 bits, but +1931 is a flag of its own: only the low byte (0 or 1)
// is the head style.
inline constexpr ByteField kHorizontalHeadStyle           = {1930};
// Read as one 16-bit value with the head style, two bytes of 1 would give 257, and a 16-bit write
// of the style would clear this flag.
inline constexpr FlagField kDaughterRelationZhiZi         = {1931};
inline constexpr FlagField kChildrenNoBreak               = {1952};
inline constexpr FlagField kThinHeadLines                 = {1953};
inline constexpr FlagField kOfficialNameContentOnly       = {1954};
inline constexpr FlagField kChartNoUnnamedMembers         = {1955};
inline constexpr FlagField kContentsEndOnEvenPage         = {1956};
inline constexpr FlagField kSuUniformAncestorWords        = {1957};
inline constexpr FlagField kSuLineageTopBarTitle          = {1958};
inline constexpr FlagField kOnePageNumberBothSides        = {1959};
inline constexpr FlagField kNoAutoMarginWidth             = {2128};
inline constexpr FlagField kEntrySunkOneChar              = {2129};
// Byte 2130, just before this one, has no name here. Code that rewrites the record has to carry
// such bytes over unchanged.
inline constexpr ByteField kOriginChartCharsPerLine       = {2131};
inline constexpr FlagField kSeparateContentsPageNumbers   = {2384};
inline constexpr FlagField kSonsWithoutSheng              = {2385};
inline constexpr ByteField kFoldMarginWidth               = {2386};
inline constexpr FlagField kBookPhotoBelowName            = {2387};
inline constexpr FlagField kBookFatherBeforeName          = {2388};
inline constexpr FlagField kPrintAncestorList             = {2389};
inline constexpr FlagField kForceHeadsInPrefaceAndCharts  = {2390};
inline constexpr FlagField kHangingChartBranchInfo        = {2391};
inline constexpr FlagField kNoContinuationPageNumbers     = {2392};
inline constexpr FlagField kNamesSunkOneChar              = {2393};
inline constexpr FlagField kOuArrangeByFamily             = {2394};
inline constexpr ByteField kChartCharSpacing              = {2395};
// Four bytes between the end of a text at 2428 and the start of a font at 2432, so there is no
// room to widen it.
inline constexpr U32Field  kChartTextExtraction           = {2428};
inline constexpr ByteField kHangingNameToBorder           = {2468};
inline constexpr ByteField kHangingTextToBorder           = {2469};
inline constexpr ByteField kHangingNameToPrevious         = {2470};
inline constexpr ByteField kHangingTextToName             = {2471};
inline constexpr FlagField kHangingNewGenerationPage      = {2472};
inline constexpr FlagField kEntryAroundName               = {2473};
inline constexpr FlagField kDaughterOrderOnly             = {2474};
inline constexpr FlagField kLineChartFatherBeforeName     = {2475};
// The first field at or past kPageLinkRelevantBytes. From here on a change matters for the page
// links only if the field is compared by name, and colours are not; a new field that can move a
// page must be added to that comparison.
inline constexpr ColourField kHangingLineColour           = {2576};
inline constexpr ColourField kChartLineColour             = {2580};
inline constexpr FlagField kChartPoemInBox                = {2584};
inline constexpr FlagField kSuNoHorizontalSeparator       = {2585};
inline constexpr FlagField kSwapHeadsOnEvenPages          = {2586};
inline constexpr ByteField kOriginChartLineThickness      = {2587};
inline constexpr FlagField kDoubleFishTail                = {2588};
inline constexpr FlagField kChartBoxNoGrey                = {2589};
inline constexpr FlagField kChartNoBorder                 = {2590};
inline constexpr FlagField kReverseGenerationBeforeSecond = {2591};
inline constexpr FlagField kSecondGenerationOnly          = {2592};
inline constexpr ByteField kQuickIndexNameOrder           = {2593};
inline constexpr U16Field  kSecondGenerationStart         = {2594};
inline constexpr U16Field  kDoubleGenerationFrom          = {2596};
inline constexpr FlagField kUpperMainTitleInverse         = {2598};
inline constexpr ByteField kChartEntryPageReference       = {2599};
inline constexpr FlagField kNameAutoSpace                 = {2600};
// Begins at 2602, not 2601: the byte after kNameAutoSpace has no name. Like the other 16-bit
// fields it starts at an even offset.
inline constexpr U16Field  kGenerationWordChar            = {2602};
inline constexpr FlagField kHangingNoSeparatorAfterLineage = {2604};
inline constexpr ByteField kChartLineThickness            = {2605};
inline constexpr FlagField kVerticalSeparatorAfterGeneration = {2606};
inline constexpr FlagField kHangingLineOnCircle           = {2607};
inline constexpr ByteField kHangingLineThickness          = {2608};
inline constexpr FlagField kLowerMainTitleInverse         = {2609};
inline constexpr ByteField kBlankPagesPerVolume           = {2610};
inline constexpr FlagField kBookChineseGeneration         = {2611};
inline constexpr FlagField kBookTableLines                = {2612};
// Three unnamed bytes, 2613 to 2615, precede it. A change here leaves the page links valid, as it
// concerns only the columns of the result list.
inline constexpr U32Field  kResultColumns                 = {2616};
inline constexpr ByteField kBookTableLineKind1            = {2620};
inline constexpr ByteField kBookTableLineThickness        = {2621};
inline constexpr FlagField kFoldDoublePageNumber          = {2622};
inline constexpr FlagField kQuickIndexNoSurname           = {2623};
inline constexpr FlagField kFoldResidence                 = {2632};
inline constexpr FlagField kVolumeAboveMiddleTitle        = {2633};
// Holds separate bits rather than a number or a single switch, so change one with its mask and
// keep the rest. Testing the whole byte against zero would not tell which option is on.
inline constexpr ByteField kEntryFormOptions              = {2634};
inline constexpr FlagField kUpperSubtitleInverse          = {2635};
inline constexpr ColourField kOriginChartLineColour       = {2644};
inline constexpr FlagField kFoldPageNumberInverse         = {2648};
inline constexpr FlagField kUpperMainTitleFishTail        = {2649};
inline constexpr FlagField kLowerMainTitleFishTail        = {2650};
inline constexpr FlagField kSuHideYouShi                  = {2651};
inline constexpr U16Field  kBranchInfoLeader              = {2652};
inline constexpr FlagField kNoDiBeforeGeneration          = {2654};
inline constexpr FlagField kBookNoPoemInBox               = {2655};
inline constexpr FlagField kBoxChartChineseGeneration     = {2656};
inline constexpr FlagField kBoxChartChildKindNote         = {2657};
inline constexpr FlagField kBoxChartPoemWord              = {2658};
inline constexpr FlagField kContentsNoIndent              = {2659};
inline constexpr FlagField kBoxChartCircleAtLine          = {2660};
inline constexpr FlagField kLineChartUnlimitedNameWidth   = {2661};
inline constexpr FlagField kHangingChartNoCircle          = {2662};
inline constexpr FlagField kFixedPageNumberLength         = {2663};
// Stands 44 bytes after kBookTableLineKind1, so the two cannot be treated as an array. The byte
// after it, 2665, has no name.
inline constexpr ByteField kBookTableLineKind2            = {2664};
inline constexpr FlagField kAdoptedKindWithoutRelation    = {2666};
// The last named field. The record goes on to 2876, so 208 bytes follow it without a name and have
// to be kept when the record is saved.
inline constexpr FlagField kContinuationWithoutTi         = {2667};

// Bits of kEntryFormOptions, set by the entry forms.
inline constexpr std::uint8_t kEntryDigitsToChinese = 0x01;
// Independent of 0x01: a byte of 3 has both options on, and clearing this bit leaves 1.
inline constexpr std::uint8_t kEntryNoBlanks        = 0x02;

// The repagination decision compares every byte below this offset, and past
// it every named field that can move a page or change a printed number (all
// but the colours, line kinds and thicknesses, the result-list columns and
// the entry-form options): such a change invalidates the stored cross-volume
// page links.
inline constexpr std::size_t kPageLinkRelevantBytes = 2576;

}  // namespace layout
// clang-format on
