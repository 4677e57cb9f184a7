// Measuring and breaking text with the faces the book uses, on memory DCs.
#include "printing/FormatRun.h"
#include "printing/KTextRenderer.h"
#include "printing/LineBreaker.h"

#include "testsupport/PixelCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A renderer with one font of 40 logical units (pixels on a memory DC).
class FontFixture {
public:
    // The size is in tenths of a unit, so the default 400 makes the 40-unit font and 800 one of
    // 80. The last argument is the width percentage, 100 for the face's natural width. Creation
    // may fail and leave font null, so tests that go on to read its fields assert on it first.
    explicit FontFixture(const wchar_t* face, bool vertical = false, int tenths = 400) {
        font = renderer.CreateFont(tenths, face, vertical, false, false, false, false, 100);
    }
    // The body runs before the members are destroyed, so the renderer that made the font is still
    // alive to delete it.
    ~FontFixture() {
        if (font) renderer.DeleteFont(font);
    }
    KTextRenderer renderer;
    KFont* font = nullptr;
};

// Counts the pixels that are not pure white, so the canvas must start out white, and the grey
// edges of smoothed glyphs count as ink. Right and bottom are exclusive as is usual for a RECT: a
// strip ending at 1000 and one starting there share no pixel.
int CountInk(const testsupport::PixelCanvas& canvas, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (canvas.At(x, y) != RGB(255, 255, 255)) ++n;
    return n;
}

// The lines a text breaks into in measure mode.
std::vector<std::wstring> Lines(KFont* font, const std::wstring& text, int measure, bool measureOnly = true) {
    // The null-free length goes in explicitly, and the breaker keeps pointing into text, which
    // therefore has to outlive it.
    LineBreaker breaker(font, text.c_str(), static_cast<int>(text.size()), measure, 100, measureOnly);
    LineBuffer buffer;
    // One line may take in the whole text, so there is room for an advance for every code unit.
    buffer.Reserve(static_cast<int>(text.size()));
    std::vector<std::wstring> lines;
    // The guard ends the loop after 1000 lines. A breaker that stopped moving forward would then
    // fail the caller's comparison instead of hanging the run.
    for (int guard = 0; guard < 1000; ++guard) {
        int units = 0;
        const wchar_t* line = breaker.NextLine(&units, buffer.advances.data());
        if (!line) break;
        // The returned pointer only marks where the line begins; units tells where it ends, as no
        // terminator follows it inside the text.
        lines.emplace_back(line, static_cast<size_t>(units));
    }
    return lines;
}

// The lines of a formatted text (marks included) in measure mode.
std::vector<std::wstring> FormattedLines(KFont* font, const std::wstring& text, int measure, bool vertical,
                                         const FormatRun* runs, int runCount) {
    RunState state;
    // Base font and run table go into the state before the breaker is built on it, because the
    // breaker takes the formats in force from there. No DC is needed for measuring.
    state.Init(nullptr, font, {}, runs, runCount, 100, false);
    RunLineBreaker breaker(font, text.c_str(), static_cast<int>(text.size()), measure, 100, true, vertical, state, 0);
    std::vector<std::wstring> lines;
    for (int guard = 0; guard < 1000; ++guard) {
        int units = 0;
        bool raised = false;
        const wchar_t* line = breaker.BreakLines(&units, &raised);
        if (!line) break;
        lines.emplace_back(line, static_cast<size_t>(units));
    }
    return lines;
}

// The first character of a line that is no run mark (0 when none).
wchar_t FirstCharacter(const std::wstring& line) {
    // A mark is two code units, the mark itself and the letter of its run. The inner step skips
    // the letter and the loop's own step the mark: in "\1C秋" index 0 is a mark, index 1 is passed
    // over and 秋 at index 2 is returned. A line of marks alone gives 0, which belongs to no
    // character class.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == kRunOpenMark || line[i] == kRunCloseMark) {
            ++i;
            continue;
        }
        return line[i];
    }
    return 0;
}

// The parameter is the face name. Each test below runs once for every face in the instantiation,
// so its expectations must hold for all of them and use the font's own cell sizes or tolerances
// rather than fixed widths.
class BookFaces : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(BookFaces, FontHasOutlineMetricsAndCell) {
    FontFixture f(GetParam());
    ASSERT_NE(f.font, nullptr);
    ASSERT_NE(f.font->measureDC, nullptr) << "the face must be a TrueType outline face";
    // 国 of a 40-unit face is about 40 units wide and a little higher.
    EXPECT_NEAR(f.font->cellWidth, 40, 4);
    // The height is only bounded, from 38 to 60 for a 40-unit font, since the faces differ in the
    // room they leave above and below the character.
    EXPECT_GE(f.font->cellHeight, 38);
    EXPECT_LE(f.font->cellHeight, 60);
}

TEST_P(BookFaces, VerticalLineIsThreeCellsPlusRotatedDigits) {
    FontFixture vertical(GetParam(), true);
    // The same face without the vertical flag serves as the yardstick for the digits, which the
    // upright cell height cannot give.
    FontFixture horizontal(GetParam(), false);
    ASSERT_NE(vertical.font, nullptr);
    ASSERT_NE(vertical.font->verticalFont, nullptr);
    // For a vertical font the first figure is the width across the column and the second the
    // length down it.
    int size[2] = {};
    ASSERT_TRUE(vertical.renderer.MeasureText(vertical.font, L"宗谱序12", 5, size));
    // Lying on their side, the digits take their own advance along the column:
    // the width the horizontal face gives them.
    const int digits = horizontal.renderer.GetTextWidth(horizontal.font, L"1", 1) +
                       horizontal.renderer.GetTextWidth(horizontal.font, L"2", 1);
    EXPECT_EQ(size[0], vertical.font->cellWidth);
    // With a cell 46 high and digits 20 wide the column would be 3 * 46 + 40 = 178 long. The
    // tolerance of 2 takes up the rounding of separately measured pieces.
    EXPECT_NEAR(size[1], 3 * vertical.font->cellHeight + digits, 2);
    EXPECT_LT(size[1], 5 * vertical.font->cellHeight) << "digits lie on their side, narrower than a cell";
}

TEST_P(BookFaces, HangingCommaNeverStartsALine) {
    FontFixture f(GetParam());
    const std::wstring text = L"天地玄黄宇宙洪荒，日月盈昃辰宿列张。寒来暑往，秋收冬藏。";
    // Changing the measure moves the break through the text, so that the marks come to lie at
    // different distances from the edge. At about 8 cells the first comma is just the character
    // that no longer fits.
    for (int cells = 3; cells <= 9; ++cells) {
        const std::vector<std::wstring> lines = Lines(f.font, text, cells * f.font->cellWidth);
        std::wstring joined;
        for (const std::wstring& line : lines) {
            ASSERT_FALSE(line.empty());
            EXPECT_FALSE(IsNoLineStart(line[0])) << "measure " << cells << ": a line starts with " << int(line[0]);
            joined += line;
        }
        // The text holds no paragraph break, so the lines put end to end must give it back whole,
        // with nothing lost or taken twice at a break.
        EXPECT_EQ(joined, text);
    }
}

// In formatted text, in columns as in lines, a closing mark that does not
// fit goes down with the character before it and never begins a line.
TEST_P(BookFaces, ClosingPunctuationNeverStartsAFormattedLineOrColumn) {
    // The run answers to the single letter C and changes only the colour. The marks therefore take
    // part in the breaking without altering any width.
    FormatRun runs[1];
    runs[0].firstCode = runs[0].lastCode = 'C';
    runs[0].flags = kRunTextColor;
    runs[0].textColor = RGB(255, 0, 0);
    // The marks are written as octal escapes, which stop before the letter. A hexadecimal escape
    // would swallow the C as a further digit.
    const std::wstring text =
        L"天地玄黄宇宙洪荒，日月盈昃辰宿列张。寒来暑往\1C秋收冬藏\2C，闰余成岁、律吕调阳；云腾致雨！露结为霜？";
    for (const bool vertical : {true, false}) {
        FontFixture f(GetParam(), vertical);
        ASSERT_NE(f.font, nullptr);
        // The measure is counted along the writing direction: cell heights down a column, cell
        // widths along a line.
        const int cell = vertical ? f.font->cellHeight : f.font->cellWidth;
        int carried = 0;  // lines that begin with a character and the closing mark after it
        for (int cells = 3; cells <= 9; ++cells) {
            SCOPED_TRACE(std::string(vertical ? "columns of " : "lines of ") + std::to_string(cells));
            const std::vector<std::wstring> lines = FormattedLines(f.font, text, cells * cell, vertical, runs, 1);
            std::wstring joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                ASSERT_FALSE(lines[i].empty());
                const wchar_t first = FirstCharacter(lines[i]);
                EXPECT_FALSE(IsNoLineStart(first)) << "line " << i << " starts with " << int(first);
                const size_t at = lines[i].find(first);
                // A closing mark in second place shows that the character before it was brought
                // down for its sake, as when a line begins with 荒，. The first line is left out
                // because nothing can have been carried into it.
                if (i > 0 && at + 1 < lines[i].size() && IsNoLineStart(lines[i][at + 1])) ++carried;
                joined += lines[i];
            }
            EXPECT_EQ(joined, text);
        }
        EXPECT_GT(carried, 0) << "some measure must carry a mark down with the character before it";
    }
}

// With cells of 40 the measure is 8 * 40 + 30 = 350, while nine full cells need 360. The comma
// lacks 10 units, which its own blank part can give up.
TEST_P(BookFaces, CommaHangsWhenSqueezingCoversIt) {
    FontFixture f(GetParam());
    // Eight characters fill the measure and the comma follows: it stays on
    // the line (hung or squeezed) rather than pushing 荒 down.
    const std::vector<std::wstring> lines =
        Lines(f.font, L"天地玄黄宇宙洪荒，日月", 8 * f.font->cellWidth + f.font->cellWidth * 3 / 4);
    // The count is asserted before the first line is read, so a breaker that returns nothing fails
    // here and not on an index.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"天地玄黄宇宙洪荒，");
}

// Four cells have room for 一二三 and the opening mark, but an opening mark may not end a line. It
// goes down to stand before the text it opens, and the first line stays one character short.
TEST_P(BookFaces, OpeningBookTitleMarkMovesDown) {
    FontFixture f(GetParam());
    const std::vector<std::wstring> lines = Lines(f.font, L"一二三《四五》", 4 * f.font->cellWidth);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"一二三");
    EXPECT_EQ(lines[1][0], L'\u300A');
}

TEST_P(BookFaces, LatinWordMovesWhole) {
    FontFixture f(GetParam());
    // The measure ends one unit after the d, so the break falls inside the word and has to go back
    // to its start. The word must also fit on a line of its own: with letters of half a 40-unit
    // cell the measure is 161 and the eight letters take 160.
    const int upToD = f.renderer.GetTextWidth(f.font, L"一二abcd", 6);
    const std::vector<std::wstring> lines = Lines(f.font, L"一二abcdefgh三", upToD + 1);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"一二");
    // Only the first eight units are compared, because 三 may or may not find room after the word.
    EXPECT_EQ(lines[1].substr(0, 8), L"abcdefgh");
}

// The word has no place to break and is wider than the line, so moving it down would never help.
// It is cut where the measure ends. The measure is exactly the width of five letters, which also
// shows that a line may fill its measure to the last unit.
TEST_P(BookFaces, WordLongerThanLineIsCut) {
    FontFixture f(GetParam());
    const int five = f.renderer.GetTextWidth(f.font, L"abcde", 5);
    const std::vector<std::wstring> lines = Lines(f.font, L"abcdefghijklmnop", five);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"abcde");
}

// The kept widths and bearings are each font's own, scaled to its size: the
// first and every later answer equal the measuring context's figure scaled,
// for two sizes of the face measured in turn.
TEST_P(BookFaces, KeptWidthsAndBearingsAreEachFontsOwnScaled) {
    FontFixture small(GetParam(), false, 300);
    FontFixture large(GetParam(), false, 1100);
    ASSERT_NE(small.font, nullptr);
    ASSERT_NE(large.font, nullptr);
    // Wide and narrow letters, a digit, full-width punctuation and Han characters are mixed, as
    // their widths and bearings differ.
    const wchar_t chars[] = {L'W', L'i', L'f', L'1', L'\uFF0C', L'\u3001', L'\u4E00', L'\u56FD'};
    // The first round meets each character for the first time, the second asks again for figures
    // already given. Changing the font inside the round means that figures kept by character alone
    // would come out wrong for the other size.
    for (int round = 0; round < 2; ++round)
        for (KFont* font : {small.font, large.font})
            for (const wchar_t c : chars) {
                SIZE extent{};
                ASSERT_TRUE(::GetTextExtentPoint32W(font->measureDC, &c, 1, &extent));
                ABC abc{};
                ASSERT_TRUE(::GetCharABCWidthsW(font->measureDC, c, c, &abc));
                // The context measures at its own size, and scale brings the figure to the size of
                // the font. The conversion before the product keeps the fraction until the one
                // rounding at the end.
                const int scaledWidth = RoundScaled(static_cast<long double>(extent.cx) * font->scale);
                // abcC is the space after the ink and is negative where the glyph reaches past its
                // advance, so the rounding is tested on both signs that may occur.
                const int scaledBearing = RoundScaled(static_cast<long double>(abc.abcC) * font->scale);
                EXPECT_EQ(KTextRenderer::CharWidth(font, &c, 1), scaledWidth) << int(c) << " round " << round;
                EXPECT_EQ(KTextRenderer::RightBearing(font, c), scaledBearing) << int(c) << " round " << round;
            }
    // The two sizes differ, so one font's figures cannot stand for the other's.
    EXPECT_NE(KTextRenderer::CharWidth(small.font, L"W", 1), KTextRenderer::CharWidth(large.font, L"W", 1));
}

// The text has eleven characters and the measure holds ten of them with 45 units over. The slack
// goes to the nine characters that have a neighbour after them on the line, 45 / 9 = 5 each.
TEST_P(BookFaces, JustifiedLineSpreadsSlackOverAllButLast) {
    FontFixture f(GetParam(), false, 800);
    const std::wstring text = L"一二三四五六七八九十百";
    const int advance = KTextRenderer::CharWidth(f.font, L"一", 1);
    const int measure = 10 * advance + 45;
    // If the slack were as wide as a character the eleventh would fit too, and the numbers below
    // would not apply.
    ASSERT_LT(45, advance);
    // Measure mode is off here, because the test reads the advances of the justified line from the
    // buffer.
    LineBreaker breaker(f.font, text.c_str(), static_cast<int>(text.size()), measure, 100, false);
    LineBuffer buffer;
    buffer.Reserve(static_cast<int>(text.size()));
    int units = 0;
    ASSERT_NE(breaker.NextLine(&units, buffer.advances.data()), nullptr);
    ASSERT_EQ(units, 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(buffer.advances[i], KTextRenderer::CharWidth(f.font, text.c_str() + i, 1) + 5) << i;
    // The tenth keeps its plain width so that the line ends exactly at the edge: nine advances
    // plus 5 and one without make ten advances plus 45.
    EXPECT_EQ(buffer.advances[9], KTextRenderer::CharWidth(f.font, text.c_str() + 9, 1));
    // The last line of the paragraph is not justified.
    ASSERT_NE(breaker.NextLine(&units, buffer.advances.data()), nullptr);
    // Only 百 is left.
    EXPECT_EQ(units, 1);
}

TEST_P(BookFaces, ParagraphBreakIsConsumedAndNotJustified) {
    FontFixture f(GetParam());
    const std::wstring text = L"一二三\r\n四五";
    // A measure of 20 cells leaves some 17 empty after the three characters. If that slack were
    // spread, the first advance would be far wider than the plain width expected below.
    LineBreaker breaker(f.font, text.c_str(), static_cast<int>(text.size()), 20 * f.font->cellWidth, 100, false);
    LineBuffer buffer;
    buffer.Reserve(static_cast<int>(text.size()));
    int units = 0;
    ASSERT_NE(breaker.NextLine(&units, buffer.advances.data()), nullptr);
    // The line's length leaves out the two break characters, while the position moves past them:
    // three characters and CR LF put cur at offset 5, on 四.
    EXPECT_EQ(units, 3);
    EXPECT_EQ(breaker.cur - text.c_str(), 5) << "CR LF goes with the line";
    EXPECT_EQ(buffer.advances[0], KTextRenderer::CharWidth(f.font, L"一", 1));
}

TEST_P(BookFaces, CharacterWiderThanMeasureStillAdvances) {
    FontFixture f(GetParam());
    // The drawing call takes no font argument and works with the one selected last. A null DC is
    // enough when nothing is drawn.
    f.renderer.SelectFont(nullptr, f.font);
    // Half a cell is too narrow for even one character, and the height of 100 cells makes sure
    // that only the width is at issue.
    const RECT tall{0, 0, f.font->cellWidth / 2, 100 * f.font->cellHeight};
    int size[2] = {};
    // One character a line; before, the first character ended the text.
    EXPECT_EQ(f.renderer.DrawTextInRect(nullptr, L"一二三", 3, &tall, kTextMultiLine | kTextMeasureOnly, size), 3);
    // Three lines are higher than two cells, which shows that each character got a line and none
    // was merely skipped.
    EXPECT_GT(size[1], 2 * f.font->cellHeight);
}

TEST_P(BookFaces, MeasureAndDrawBreakAlike) {
    FontFixture f(GetParam());
    testsupport::PixelCanvas canvas(600, 600, RGB(255, 255, 255));
    // The font must be in the DC for the drawing pass; the object it replaces is kept and put back
    // before the canvas and the font go.
    HGDIOBJ old = f.renderer.SelectFont(canvas.Dc(), f.font);
    ::SetBkMode(canvas.Dc(), TRANSPARENT);
    const std::wstring text = L"夫家之有谱，犹国之有史。史以纪一代之兴衰，谱以明一族之源流。Genealogy 1921 年修。";
    const RECT box{10, 10, 410, 400};
    int measured[2] = {}, drawn[2] = {};
    // The length -1 means up to the terminating zero, and the result is the number of code units
    // used. Both passes must agree on it, since a caller measures first and then relies on the
    // drawing to break at the same places.
    const int a =
        f.renderer.DrawTextInRect(canvas.Dc(), text.c_str(), -1, &box, kTextMultiLine | kTextMeasureOnly, measured);
    const int b = f.renderer.DrawTextInRect(canvas.Dc(), text.c_str(), -1, &box, kTextMultiLine, drawn);
    f.renderer.RestoreObject(canvas.Dc(), old);
    EXPECT_EQ(a, static_cast<int>(text.size()));
    EXPECT_EQ(a, b);
    EXPECT_EQ(measured[1], drawn[1]);
    // Agreement in numbers would also hold if neither pass drew anything, so the ink in the box is
    // checked as well.
    EXPECT_GT(CountInk(canvas, box), 500);
    // The box ends at 410 and the strip begins at 420, so only ink clearly beyond the edge counts.
    EXPECT_EQ(CountInk(canvas, RECT{420, 0, 600, 600}), 0) << "clipped to the rectangle";
}

std::string FaceName(const ::testing::TestParamInfo<const wchar_t*>& info) {
    // Test names may hold only ASCII letters and digits, which the Chinese face names do not. The
    // order must match the values of the instantiation below, and a face added there needs its
    // name at the same index here.
    static const char* const names[] = {"SongTi", "FangSong", "KaiTi", "HeiTi"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Faces, BookFaces, ::testing::Values(L"宋体", L"仿宋", L"楷体", L"黑体"), FaceName);

// The breaker's character classes hold exactly the characters of their lists,
// every one of the 65,536 code units asked (the terminating 0 in none).
TEST(LineBreakingClasses, EachClassHoldsExactlyItsListsCharacters) {
    struct Class {
        const char* name;
        bool (*test)(wchar_t);
        // The lists are held as strings of their own because two of the classes are joined from
        // two lists.
        std::wstring members;
    };
    const Class classes[] = {
        {"no line start", IsNoLineStart, kNoLineStartChars},
        {"no line end", IsNoLineEnd, kNoLineEndChars},
        {"word", IsWordChar, kWordChars},
        {"squeezable", IsSqueezable, kSqueezablePunctuation},
        {"word or opening", IsWordOrOpening, std::wstring(kWordChars) + kNoLineEndChars},
        {"word or closing", IsWordOrClosing, std::wstring(kWordChars) + kNoLineStartChars},
    };
    for (const Class& c : classes) {
        int members = 0, wrong = 0;
        // The counter is wider than wchar_t on purpose: a 16-bit counter would wrap from 0xFFFF to
        // 0 and the loop would not end.
        for (unsigned u = 0; u <= 0xFFFF; ++u) {
            const wchar_t ch = static_cast<wchar_t>(u);
            const bool listed = u != 0 && c.members.find(ch) != std::wstring::npos;
            // The count goes up only for a mismatch and takes in every one, but just the first
            // three are printed, so a broken table does not flood the log.
            if (c.test(ch) != listed && ++wrong <= 3) ADD_FAILURE() << c.name << ": U+" << std::hex << u;
            members += c.test(ch);
        }
        EXPECT_EQ(wrong, 0) << c.name;
        // An empty list and a test that always says no would agree perfectly; the class must have
        // at least one member.
        EXPECT_GT(members, 0) << c.name;
    }
}

// For a vertical font x is the right edge of the column, which extends one cell width to the left.
// With cells 40 wide the ink lies between 960 and 1000.
TEST(TextRenderer, VerticalTextOutDrawsLeftOfX) {
    FontFixture f(L"宋体", true);
    ASSERT_NE(f.font, nullptr);
    testsupport::PixelCanvas canvas(1100, 300, RGB(255, 255, 255));
    HGDIOBJ old = f.renderer.SelectFont(canvas.Dc(), f.font);
    ::SetBkMode(canvas.Dc(), TRANSPARENT);
    SIZE extent{};
    ASSERT_TRUE(f.renderer.TextOut(canvas.Dc(), 1000, 10, L"谱12", 3, &extent));
    f.renderer.RestoreObject(canvas.Dc(), old);
    // The extent has the column's width in cx however many characters are set.
    EXPECT_EQ(extent.cx, f.font->cellWidth);
    EXPECT_GT(CountInk(canvas, RECT{1000 - f.font->cellWidth, 0, 1000, 300}), 100);
    EXPECT_EQ(CountInk(canvas, RECT{1000, 0, 1100, 300}), 0);
    // Two pixels are allowed on the left for the edges of glyphs that reach slightly out of the
    // cell.
    EXPECT_EQ(CountInk(canvas, RECT{0, 0, 1000 - f.font->cellWidth - 2, 300}), 0);
}

TEST(TextRenderer, LineSpacingPercentGivesPitchAndExtra) {
    FontFixture f(L"宋体");
    f.renderer.lineSpacingPercent = 150;
    // A cell 46 high gives a pitch of 69 at 150 percent, and the extra spacing is the part above
    // the cell, 23.
    EXPECT_EQ(f.renderer.GetLinePitch(f.font), ApplyPercent(f.font->cellHeight, 150));
    EXPECT_EQ(f.renderer.GetExtraLineSpacing(f.font), ApplyPercent(f.font->cellHeight, 150) - f.font->cellHeight);
    EXPECT_EQ(ApplyPercent(100, 150), 150);
    // The hundredth is held in single precision, just below 0.01: an exact
    // half of the product falls below it and rounds down.
    EXPECT_EQ(ApplyPercent(45, 10), 4);
    // Not a half: 4.7 plus 0.5 is cut to 5, whichever way the hundredth is held.
    EXPECT_EQ(ApplyPercent(47, 10), 5);
}

// The percentages are taken in integers where the product is small; they
// must give what the long double product with the single-precision
// hundredth gives, halves and negative values (cut towards zero) included,
// on both sides of the limit where the integer form hands over.
TEST(TextRenderer, PercentagesInIntegersAgreeWithTheFloatHundredth) {
    // The value is widened before the multiplication, so the product cannot overflow an int, and
    // the hundredth starts as a float to carry its single-precision error into the result.
    const auto reference = [](int value, int percent) {
        return RoundScaled(static_cast<long double>(value) * percent * static_cast<long double>(0.01f));
    };
    const int percents[] = {0, 1, 10, 33, 50, 99, 100, 101, 150, 200, 333, 1000};
    for (int percent : percents) {
        for (int value = -5000; value <= 5000; ++value) {
            ASSERT_EQ(ApplyPercent(value, percent), reference(value, percent)) << value << " at " << percent << "%";
        }
        // Zero percent has no limit to look at and would divide by zero in the next line.
        if (percent == 0) continue;
        // The product reaches 2^29 = 536870912 at this value; for 100 percent that is 5368709. The
        // 300 values on either side cover the last products below the limit and the first above
        // it.
        const int edge = (1 << 29) / percent;
        for (int value = edge - 300; value <= edge + 300; ++value) {
            ASSERT_EQ(ApplyPercent(value, percent), reference(value, percent)) << value << " at " << percent << "%";
            ASSERT_EQ(ApplyPercent(-value, percent), reference(-value, percent)) << -value << " at " << percent << "%";
        }
    }
    EXPECT_EQ(ApplyPercent(-5, 100), -4);  // -4.9999998 + 0.5, cut towards zero
}

// The renderer remembers the selected font by pointer. Deleting that font has to clear the
// pointer, or later calls that use the current font would work with a deleted one.
TEST(TextRenderer, DeleteFontClearsCurrentAndRefusesNull) {
    KTextRenderer renderer;
    KFont* font = renderer.CreateFont(300, L"宋体", false, false, false, false, false, 100);
    ASSERT_NE(font, nullptr);
    renderer.SelectFont(nullptr, font);
    EXPECT_EQ(renderer.currentFont, font);
    EXPECT_TRUE(renderer.DeleteFont(font));
    EXPECT_EQ(renderer.currentFont, nullptr);
    EXPECT_FALSE(renderer.DeleteFont(nullptr));
}

TEST(TextRenderer, WidthPercentNarrowsHorizontalAdvances) {
    KTextRenderer renderer;
    KFont* normal = renderer.CreateFont(400, L"宋体", false, false, false, false, false, 100);
    KFont* narrow = renderer.CreateFont(400, L"宋体", false, false, false, false, false, 80);
    // Both must exist before the widths are taken, and the normal width is the divisor below.
    ASSERT_TRUE(normal && narrow);
    const int a = renderer.GetTextWidth(normal, L"宗谱宗谱宗谱", 6),
              b = renderer.GetTextWidth(narrow, L"宗谱宗谱宗谱", 6);
    // Six characters of 40 units give about 240, and 80 percent of that is 192. The wide
    // tolerance, 0.72 to 0.88, allows for each advance being rounded to whole units.
    EXPECT_NEAR(static_cast<double>(b) / a, 0.8, 0.08);
    renderer.DeleteFont(normal);
    renderer.DeleteFont(narrow);
}

// --- formatted text -----------------------------------------------------------

TEST(FormattedText, LongLineNeedsNoFixedArrays) {
    FontFixture f(L"宋体");
    f.renderer.SelectFont(nullptr, f.font);
    // One line of 3000 characters with marks: the per-line arrays grow with it.
    FormatRun runs[1];
    runs[0].firstCode = runs[0].lastCode = 'B';
    runs[0].flags = kRunTextColor;
    runs[0].textColor = RGB(255, 0, 0);
    std::wstring text;
    // Each round adds six code units, two marks with their letters and two characters. The text is
    // thus 6000 units long, and the call must report all of them as used.
    for (int i = 0; i < 1000; ++i) text += L"\1B谱\2B文";
    // The width is far more than the text can need, so the height of one cell checked below proves
    // that it stayed on one line.
    const RECT wide{0, 0, 100000000, 1000};
    int size[2] = {};
    EXPECT_EQ(f.renderer.DrawFormattedText(nullptr, text.c_str(), -1, 0, &wide, runs, 1, kTextMeasureOnly, size),
              static_cast<int>(text.size()));
    EXPECT_EQ(size[1], f.font->cellHeight);
}

TEST(FormattedText, ContinuedTextResumesInOpenFont) {
    FontFixture base(L"宋体");
    KFont* big = base.renderer.CreateFont(800, L"宋体", false, false, false, false, false, 100);
    ASSERT_NE(big, nullptr);
    base.renderer.SelectFont(nullptr, base.font);
    FormatRun runs[1];
    runs[0].firstCode = runs[0].lastCode = 'F';
    runs[0].flags = kRunFont;
    runs[0].font = big;
    // The eight units are 一 at 0, the opening mark at 1 and 2, 二三 at 3 and 4, the closing mark at
    // 5 and 6, and 四 at 7. Starting at 3 skips the opening mark, so its font has to be found from
    // the text before the start.
    const std::wstring text = L"一\1F二三\2F四";
    const RECT box{0, 0, 100000, 1000};
    int size[2] = {};
    // From "二" on, with the font run opened before the start.
    const int used = base.renderer.DrawFormattedText(nullptr, text.c_str(), -1, 3, &box, runs, 1,
                                                     kTextMeasureOnly | kTextSingleLine, size);
    // The count runs from the start offset, not from the beginning of the text: 8 - 3 = 5, the
    // closing mark included.
    EXPECT_EQ(used, static_cast<int>(text.size()) - 3);
    // Two characters in the 80-unit font and one in the 40-unit font make about 200. The line
    // takes the height of its tallest font.
    EXPECT_EQ(size[0], 2 * KTextRenderer::CharWidth(big, L"二", 1) + KTextRenderer::CharWidth(base.font, L"四", 1));
    EXPECT_EQ(size[1], big->cellHeight);
    base.renderer.DeleteFont(big);
}

// A long text set page by page resumes each page from the formats open at
// its start exactly as a renderer that meets the text there for the first
// time, also when asked for an earlier page again.
TEST(FormattedText, PageByPageAgreesWithAFreshStartOnEveryPage) {
    FontFixture base(L"宋体", true);
    KFont* big = base.renderer.CreateFont(600, L"宋体", true, false, false, false, false, 100);
    ASSERT_NE(base.font, nullptr);
    ASSERT_NE(big, nullptr);
    base.renderer.SelectFont(nullptr, base.font);
    FormatRun runs[2];
    runs[0].firstCode = runs[0].lastCode = 'F';
    runs[0].flags = kRunFont;
    runs[0].font = big;
    runs[1].firstCode = runs[1].lastCode = 'C';
    runs[1].flags = kRunTextColor;
    std::wstring text;
    const std::wstring sentence = L"吾族自始迁祖卜居于此，迄今二十余世，丁口日繁。";
    for (int i = 0; i < 3000; ++i) {
        // The font run is open for 200 of every 300 characters, longer than a page, and the colour
        // run for 7 of every 13. They cross instead of nesting: at 200 the font closes while the
        // colour opened at 195 stays open until 202.
        if (i % 300 == 0) text += L"\1F";
        if (i % 300 == 200) text += L"\2F";
        if (i % 13 == 0) text += L"\1C";
        if (i % 13 == 7) text += L"\2C";
        text += sentence[static_cast<size_t>(i) % sentence.size()];
    }
    // Set in columns, a page has room for 8 columns of 10 characters in the base font, and for
    // fewer in the larger one.
    const RECT page{0, 0, 8 * base.font->cellWidth, 10 * base.font->cellHeight};
    struct Page {
        int start, used, size0, size1;
    };
    auto set = [&](KTextRenderer& renderer, int start) {
        int size[2] = {};
        const int used =
            renderer.DrawFormattedText(nullptr, text.c_str(), -1, start, &page, runs, 2, kTextMeasureOnly, size);
        return Page{start, used, size[0], size[1]};
    };
    std::vector<Page> pages;
    for (int start = 0; start < static_cast<int>(text.size()) && pages.size() < 500;) {
        pages.push_back(set(base.renderer, start));
        // A page that used nothing would leave start where it is, and the same page would be set
        // again until the limit of 500.
        ASSERT_GT(pages.back().used, 0);
        start += pages.back().used;
    }
    ASSERT_GT(pages.size(), 10u);
    int startsInsideTheFontRun = 0;
    for (const Page& p : pages) {
        // A new renderer has seen none of the earlier pages, so it must work out the open formats
        // from the text alone. It borrows the font, which stays with the renderer that made it.
        KTextRenderer fresh;
        fresh.SelectFont(nullptr, base.font);
        const Page again = set(fresh, p.start);
        EXPECT_EQ(again.used, p.used) << "page at " << p.start;
        EXPECT_EQ(again.size0, p.size0) << "page at " << p.start;
        EXPECT_EQ(again.size1, p.size1) << "page at " << p.start;
        const std::wstring before = text.substr(0, static_cast<size_t>(p.start));
        int open = 0;
        // F occurs in this text only as the letter of a mark, so the unit before it tells an
        // opening from a closing. The text begins with a mark, hence there is always a unit before
        // it.
        for (size_t at = before.find(L"F"); at != std::wstring::npos; at = before.find(L"F", at + 1))
            open += before[at - 1] == L'\1' ? 1 : -1;
        if (open > 0) ++startsInsideTheFontRun;
    }
    EXPECT_GT(startsInsideTheFontRun, 3) << "the check needs pages that begin inside the run";
    // Back to earlier pages, then on again: each as from a fresh start.
    for (size_t k : {size_t(3), size_t(1), pages.size() - 1, size_t(2)}) {
        const Page again = set(base.renderer, pages[k].start);
        EXPECT_EQ(again.used, pages[k].used) << "page " << k;
        EXPECT_EQ(again.size1, pages[k].size1) << "page " << k;
    }
    base.renderer.DeleteFont(big);
}

TEST(FormattedText, CentreRunStartsANewLine) {
    FontFixture f(L"宋体");
    f.renderer.SelectFont(nullptr, f.font);
    FormatRun runs[1];
    runs[0].firstCode = runs[0].lastCode = 'C';
    runs[0].flags = kRunAlignCentre;
    // The breaks fall at units 2 and 8: 一二, then both marks around 三四 as six units, then 五.
    const std::wstring text = L"一二\1C三四\2C五";
    RunState state;
    state.Init(nullptr, f.font, {}, runs, 1, 100, false);
    // The measure of 100 cells is never reached, so every break here comes from the alignment and
    // none from the width.
    RunLineBreaker breaker(f.font, text.c_str(), static_cast<int>(text.size()), 100 * f.font->cellWidth, 100, true,
                           false, state, 0);
    int units = 0;
    bool raised = false;
    ASSERT_NE(breaker.BreakLines(&units, &raised), nullptr);
    EXPECT_EQ(units, 2) << "the line ends before the centring mark";
    ASSERT_NE(breaker.BreakLines(&units, &raised), nullptr);
    EXPECT_EQ(breaker.lineAlign, kRunAlignCentre);
    EXPECT_EQ(units, 6) << "closing the alignment ends the line after the mark";
    ASSERT_NE(breaker.BreakLines(&units, &raised), nullptr);
    EXPECT_EQ(breaker.lineAlign, kRunAlignLeft) << "the outer alignment applies again";
}

TEST(FormattedText, InlineRightRunEndsAtRightEdge) {
    FontFixture f(L"宋体");
    testsupport::PixelCanvas canvas(800, 100, RGB(255, 255, 255));
    HGDIOBJ old = f.renderer.SelectFont(canvas.Dc(), f.font);
    ::SetBkMode(canvas.Dc(), TRANSPARENT);
    FormatRun runs[1];
    runs[0].firstCode = runs[0].lastCode = 'R';
    // With the inline flag the run is aligned within the line it stands in, so 一二 stays at the
    // left while 三 goes to the right.
    runs[0].flags = kRunAlignRight | kRunInlineAlign;
    const std::wstring text = L"一二\1R三\2R";
    const RECT box{0, 0, 700, 100};
    f.renderer.DrawFormattedText(canvas.Dc(), text.c_str(), -1, 0, &box, runs, 1, kTextSingleLine, nullptr);
    f.renderer.RestoreObject(canvas.Dc(), old);
    const int cell = f.font->cellWidth;
    EXPECT_GT(CountInk(canvas, RECT{0, 0, 2 * cell + 4, 100}), 50) << "the text before the mark stays left";
    EXPECT_GT(CountInk(canvas, RECT{700 - cell - 4, 0, 700, 100}), 20) << "the run ends at the right edge";
    // With cells of 40 this strip runs from 120 to 654. Ink in it would mean that the run followed
    // the text directly or stopped short of the edge.
    EXPECT_EQ(CountInk(canvas, RECT{3 * cell, 0, 700 - cell - 6, 100}), 0);
}

}  // namespace
