/*
 * Tests how the text of a scheme turns into stored values and how those are looked up again.
 * Parsed passes a text through TextSource, which cuts it into lines, to SkinSchema::Parse; the
 * tests then ask the schema by class, part, state and property number. Two tables of cases cover
 * section names and the forms of values. The remaining tests settle which value wins, which error
 * code comes back and how much odd input may store. The numbers match the section table: 6, 1, 1
 * is Window.Caption(Active).
 */
#include "skin/SkinSchema.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Lines of a scheme held in memory, split at CR LF, CR or LF.
class TextSource : public SkinSchemeSource {
public:
    explicit TextSource(const std::wstring& text) {
        std::wstring line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\r' || text[i] == L'\n') {
                m_lines.push_back(line);
                line.clear();
                // Steps over the line feed of a CR LF pair, which would otherwise add an empty
                // line after each real one.
                if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            } else {
                line += text[i];
            }
        }
        // Text after the last line end still counts as a line, so a scheme need not end with a
        // line break.
        if (!line.empty()) m_lines.push_back(line);
    }
    bool ReadSchemeLine(KString& line) override {
        if (m_next >= m_lines.size()) return false;
        const std::wstring& l = m_lines[m_next++];
        line = KString(l.c_str(), static_cast<int>(l.size()));
        return true;
    }

private:
    std::vector<std::wstring> m_lines;
    std::size_t m_next = 0;
};

// Runs Parse alone, without Reset. The source may go out of scope here, since the tests need only
// the schema afterwards.
SkinRef<SkinSchema> Parsed(const std::wstring& text) {
    SkinRef<SkinSchema> schema(new SkinSchema());
    TextSource source(text);
    schema->Parse(source);
    return schema;
}

// One section name and the numbers expected for it. In a case with found false the three numbers
// are 0.
struct SectionCase {
    const char* name;
    const wchar_t* section;
    bool found;
    int classId;
    int part;
    int state;
};

class SectionNames : public ::testing::TestWithParam<SectionCase> {};

}  // namespace

TEST_P(SectionNames, ReadIntoNumbers) {
    const SectionCase& c = GetParam();
    std::wstring upper = c.section;
    // ParseSectionName is given upper case, so the table can spell names the way a scheme does.
    for (wchar_t& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
    const SkinSectionName name = SkinSchema::ParseSectionName(upper);
    EXPECT_EQ(name.found, c.found);
    EXPECT_EQ(name.classId, c.classId);
    EXPECT_EQ(name.part, c.part);
    EXPECT_EQ(name.state, c.state);
}

// A part or state that is not named is 0: Toolbar(Pressed) is 9, 0, 3. A word that is not known
// for its place makes the whole name fail instead of falling back to the part or class, as
// FrameLeft(Active) shows. Blanks are dropped even inside the brackets, while a colon is no
// separator.
INSTANTIATE_TEST_SUITE_P(
    Table, SectionNames,
    ::testing::Values(SectionCase{"captionActive", L"Window.Caption(Active)", true, 6, 1, 1},
                      SectionCase{"stateUnderTheClass", L"Toolbar(Pressed)", true, 9, 0, 3},
                      SectionCase{"frameLeftHasNoStates", L"Window.FrameLeft(Active)", false, 0, 0, 0},
                      SectionCase{"editReadOnly", L"Edit.EditText(ReadOnly)", true, 22, 1, 6},
                      SectionCase{"tabBothEdgeHasNoStateKey", L"Tab.TabItemBothEdge(Hot)", false, 0, 0, 0},
                      SectionCase{"colonIgnored", L"Button.PushButton:Hot", false, 0, 0, 0},
                      SectionCase{"blanksIgnored", L" Scrollbar . ArrowBtn ( UpHot ) ", true, 21, 1, 2},
                      SectionCase{"classAlone", L"Globals", true, 1, 0, 0},
                      SectionCase{"unknownClass", L"Rebars", false, 0, 0, 0},
                      SectionCase{"unknownPart", L"Button.PushButtons", false, 0, 0, 0},
                      SectionCase{"empty", L"", false, 0, 0, 0},
                      SectionCase{"unbalanced", L"Window.Caption(Active", false, 0, 0, 0},
                      SectionCase{"menuPopupItem", L"Menu.PopupItem(DisabledHot)", true, 11, 14, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinPropertyKeyFormula, MatchesTheTable) {
    struct Row {
        int c, p, s, prop;
        std::uint32_t key;
    };
    // The key is (class + state * 4096 + part * 64) * 16384 + property. For 6, 1, 1, 3001 that is
    // 4166 * 16384 + 3001 = 68258745. Class keeps 24 bits, part 16 and state 8, so 0x1000006
    // counts as 6, 0x10001 as 1 and 0x101 as 1.
    const Row rows[] = {
        {0, 0, 0, 0, 0u},
        {1, 0, 0, 0, 16384u},
        {6, 1, 1, 3001, ((6u + 4096u + 64u) * 16384u) + 3001u},
        {3, 0, 0, 1605, 3u * 16384u + 1605u},
        // Each field is masked before it is placed; the sum wraps in 32 bits.
        {0x1000006, 0x10001, 0x101, 0, ((6u + 4096u + 64u) * 16384u)},
        {0xFFFFFF, 0xFFFF, 0xFF, 0xFFFF, (0xFFFFFFu + 0xFFu * 4096u + 0xFFFFu * 64u) * 16384u + 0xFFFFu},
    };
    // The fields may overlap once they are large, so the expected values are written as sums and
    // not as joined bits.
    for (const Row& r : rows) EXPECT_EQ(SkinPropertyKey(r.c, r.p, r.s, r.prop), r.key) << r.c << "," << r.p;
}

TEST(SkinSchemaParse, KeysBeforeAnySectionAndInUnknownSectionsAreDropped) {
    auto schema = Parsed(
        L"ImageCount = 3\r\n[Window.FrameLeft(Active)]\r\nImageCount = 4\r\n[Rebar.Band]\r\n"
        L"ImageCount = 5\r\n[a:b]\r\nImageCount = 6\r\n");
    EXPECT_EQ(schema->Store().Count(), 1u);  // only Rebar.Band's key
    int count = 0;
    EXPECT_EQ(schema->GetInt(8, 3, 0, kSkinPropImageCount, &count), S_OK);
    // 5 and not 6: the unknown header [a:b] ends the section before it, so the key below it does
    // not overwrite Rebar.Band's.
    EXPECT_EQ(count, 5);
    // The key under FrameLeft(Active) is not kept under the part alone either, as the lookup would
    // then have found it.
    EXPECT_EQ(schema->GetInt(6, 7, 1, kSkinPropImageCount, &count), E_FAIL);
}

TEST(SkinSchemaParse, TheLaterOfTwoLinesWins) {
    auto schema = Parsed(L"[Button.PushButton]\nImageCount = 4\nImageCount = 5 ; five states\n");
    int count = 0;
    EXPECT_EQ(schema->GetInt(7, 1, 0, kSkinPropImageCount, &count), S_OK);
    // The text after the semicolon is not part of the value, and the count below shows that the
    // second line replaced the first instead of adding an entry.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(schema->Store().Count(), 1u);
}

TEST(SkinSchemaParse, CommentsAndCaseAreIgnored) {
    auto schema = Parsed(L"  ; [Globals]\r\n[globals]\r\n  textcolor = 1 2 3 ; note\r\n;BorderColor = 9 9 9\r\n");
    COLORREF colour = 0;
    EXPECT_EQ(schema->GetColor(1, 0, 0, 3803, &colour), S_OK);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    // BorderColor stands only in a line that starts with a semicolon, so nothing is stored for it.
    EXPECT_EQ(schema->GetColor(1, 0, 0, 3801, &colour), E_FAIL);
}

namespace {

// One value line and what it must be stored as. Margins cases compare the four margins; the other
// kinds compare number.
struct ValueCase {
    const char* name;
    const wchar_t* line;  // a key line of [Globals]
    int property;
    SkinValueKind kind;
    int number;
    int margins[4];
};

class ValueForms : public ::testing::TestWithParam<ValueCase> {};

}  // namespace

TEST_P(ValueForms, ParseByKind) {
    const ValueCase& c = GetParam();
    auto schema = Parsed(std::wstring(L"[Globals]\r\n") + c.line + L"\r\n");
    // Class 1 without part or state is [Globals], the section put in front of the line.
    const SkinValue* v = schema->GetValue(1, 0, 0, c.property);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, c.kind);
    if (c.kind == SkinValueKind::Margins) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v->margins[i], c.margins[i]) << i;
    } else {
        EXPECT_EQ(v->number, c.number);
    }
}

// Colours are stored with red in the low byte and each channel cut to 8 bits: 257 becomes 1, so
// 257 2 3 gives 0x00030201. A leading zero means octal, so 010 is 8. A number too large for an int
// stops at 2147483647. A word other than True counts as false, and an unlisted enum word is stored
// as -1 instead of being dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueForms,
    ::testing::Values(
        ValueCase{"black", L"TextColor = 0 0 0", 3803, SkinValueKind::Color, 0, {}},
        ValueCase{"light", L"TextColor = 250 250 250", 3803, SkinValueKind::Color, 0x00FAFAFA, {}},
        ValueCase{"channelsCutTo8Bits", L"TextColor = 257 2 3", 3803, SkinValueKind::Color, 0x00030201, {}},
        ValueCase{"leadingZeroIsOctal", L"TextColor = 010 0 0", 3803, SkinValueKind::Color, 8, {}},
        ValueCase{"missingFieldsStayZero", L"TextColor = 5", 3803, SkinValueKind::Color, 5, {}},
        ValueCase{
            "marginsLeftRightTopBottom", L"SizingMargins = 6, 7, 8, 9", 3601, SkinValueKind::Margins, 0, {6, 7, 8, 9}},
        ValueCase{"marginsPartial", L"SizingMargins = 6, 7", 3601, SkinValueKind::Margins, 0, {6, 7, 0, 0}},
        ValueCase{"integer", L"ImageCount = 12", 2401, SkinValueKind::Int, 12, {}},
        ValueCase{"integerOfThirtyDigits",
                  L"ImageCount = 123456789012345678901234567890",
                  2401,
                  SkinValueKind::Int,
                  2147483647,
                  {}},
        ValueCase{"boolTrue", L"Transparent = True", 2201, SkinValueKind::Bool, 1, {}},
        ValueCase{"boolOther", L"Transparent = yes", 2201, SkinValueKind::Bool, 0, {}},
        ValueCase{"enumWord", L"SizingType = Tile", 4004, SkinValueKind::Enum, 2, {}},
        ValueCase{"enumWordNotListed", L"SizingType = Sideways", 4004, SkinValueKind::Enum, -1, {}},
        ValueCase{"layout", L"ImageLayout = Horizontal", 4011, SkinValueKind::Enum, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinSchemaParse, ImageFileIsStoredUpperCased) {
    auto schema = Parsed(L"[Window.Caption]\r\nImageFile = Blue\\FrameCaption.png\r\n");
    const SkinValue* v = schema->GetValue(6, 1, 0, kSkinPropImageFile);
    ASSERT_NE(v, nullptr);
    // Stored in upper case, so later comparisons of picture names need not deal with case.
    EXPECT_EQ(v->text, L"BLUE\\FRAMECAPTION.PNG");
}

TEST(SkinSchemaParse, FontsReadFaceSizeAndWeight) {
    HDC screen = ::GetDC(nullptr);
    // The expected heights depend on the screen's resolution, so it is read here and not assumed
    // to be 96.
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    auto schema = Parsed(L"[SysMetrics]\r\nCaptionFont = 宋体, 9, Bold\r\nMenuFont = Tahoma, 8\r\n");
    LOGFONTW font{};
    ASSERT_EQ(schema->GetFont(3, 0, 0, kSkinPropCaptionFont, &font), S_OK);
    EXPECT_STREQ(font.lfFaceName, L"宋体");
    EXPECT_EQ(font.lfWeight, 700);
    // Points become pixels as size * dpi / 72, rounded. At 96 dpi, 9 points give 12 and 8 points
    // give 11. The minus sign tells GDI that this is the character height without internal
    // leading.
    EXPECT_EQ(font.lfHeight, -::MulDiv(9, dpi, 72));
    ASSERT_EQ(schema->GetFont(3, 0, 0, kSkinPropMenuFont, &font), S_OK);
    // Face names are upper-cased with the rest of the line. Without a style word the weight is
    // 400.
    EXPECT_STREQ(font.lfFaceName, L"TAHOMA");
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfHeight, -::MulDiv(8, dpi, 72));
}

TEST(SkinSchemaParse, LongFaceIsCutAndLongStyleIsBounded) {
    const std::wstring face(500, L'F');
    const std::wstring style(500, L'S');
    auto schema = Parsed(L"[SysMetrics]\r\nCaptionFont = " + face + L", 9, " + style + L"\r\nMenuFont = NoComma\r\n");
    LOGFONTW font{};
    ASSERT_EQ(schema->GetFont(3, 0, 0, kSkinPropCaptionFont, &font), S_OK);
    // LF_FACESIZE is 32 with the terminating zero, so 31 of the 500 characters remain.
    EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(LF_FACESIZE - 1, L'F'));
    // A style that is not recognised leaves the normal weight, and its length does no harm to the
    // face or the size.
    EXPECT_EQ(font.lfWeight, 400);
    // A font line without a comma gives no font, and the answer is the same as for a property that
    // is missing.
    EXPECT_EQ(schema->GetFont(3, 0, 0, kSkinPropMenuFont, &font), E_FAIL);
}

TEST(SkinSchemaLookup, FallsBackFromPartAndStateToTheClassAndToGlobals) {
    auto schema = Parsed(
        L"[Globals]\r\nTextColor = 1 1 1\r\nBorderColor = 9 9 9\r\n"
        L"[Button]\r\nTextColor = 2 2 2\r\nFillColor = 8 8 8\r\n"
        L"[Button.PushButton]\r\nTextColor = 3 3 3\r\n"
        L"[Button.PushButton(Hot)]\r\nTextColor = 4 4 4\r\n");
    // The results of the calls are not checked. Each step expects a colour different from the one
    // before, so a lookup that left c untouched would still be noticed.
    COLORREF c = 0;
    schema->GetColor(7, 1, 2, 3803, &c);
    EXPECT_EQ(c, RGB(4, 4, 4));  // part and state
    // There is no section for state 3, so the lookup drops the state but keeps the part.
    schema->GetColor(7, 1, 3, 3803, &c);
    EXPECT_EQ(c, RGB(3, 3, 3));  // the part without state
    schema->GetColor(7, 1, 2, 3802, &c);
    EXPECT_EQ(c, RGB(8, 8, 8));  // the class
    schema->GetColor(7, 1, 2, 3801, &c);
    EXPECT_EQ(c, RGB(9, 9, 9));  // [Globals]
    // Given in none of the sections, so the search ends after [Globals] with E_FAIL.
    EXPECT_EQ(schema->GetColor(7, 1, 2, 3804, &c), E_FAIL);
}

TEST(SkinSchemaLookup, TypedGetterMeetingAnotherKindAnswersInvalidArg) {
    auto schema = Parsed(L"[Globals]\r\nTextColor = 1 2 3\r\nImageCount = 2\r\n");
    int number = 77;
    EXPECT_EQ(schema->GetInt(1, 0, 0, 3803, &number), E_INVALIDARG);
    // On a kind mismatch the caller's variable keeps its value. E_INVALIDARG tells this case apart
    // from E_FAIL, which means nothing was found.
    EXPECT_EQ(number, 77);
    COLORREF colour = 5;
    EXPECT_EQ(schema->GetColor(1, 0, 0, kSkinPropImageCount, &colour), E_INVALIDARG);
    BOOL flag = 0;
    // No conversion takes place: an integer is not accepted as a boolean, although it would fit.
    EXPECT_EQ(schema->GetBool(1, 0, 0, kSkinPropImageCount, &flag), E_INVALIDARG);
    LOGFONTW font{};
    EXPECT_EQ(schema->GetFont(1, 0, 0, kSkinPropImageCount, &font), E_INVALIDARG);
}

TEST(SkinSchemaParse, AlphaLevel255InDocumentationClearsTheAlphaFlag) {
    EXPECT_TRUE(Parsed(L"[Documentation]\r\nAlphaLevel = 254\r\n")->AlphaEnabled());
    EXPECT_FALSE(Parsed(L"[Documentation]\r\nAlphaLevel = 255\r\n")->AlphaEnabled());
    // The same key outside [Documentation] has no effect on the flag, and 254 above shows that
    // only the exact value clears it.
    EXPECT_TRUE(Parsed(L"[Globals]\r\nAlphaLevel = 255\r\n")->AlphaEnabled());
}

TEST(SkinSchemaParse, BadSchemesAreParsedOrIgnored) {
    const std::wstring longLine(100000, L'X');
    const std::wstring texts[] = {
        longLine,
        L"[" + longLine + L"]\r\nImageCount = 1",
        L"[Globals]\r\n" + longLine + L" = 1\r\nImageCount = " + longLine,
        L"[",
        L"[]\r\nImageCount = 1",
        L"[[Globals]]\r\nImageCount = 1\r\n]Globals[\r\nImageCount = 2",
        L"[Globals]\r\nImageCount\r\n= 3\r\nTextColor =\r\nSizingMargins = ,,,\r\nCaptionFont = , 9",
        L"[Globals]\r\nImageCount = 999999999999999999999999999999",
        L"[Globals]TextColor = 1 2 3 [Window.Caption] ImageCount = 2",
    };
    for (const std::wstring& text : texts) {
        auto schema = Parsed(text);
        // What the texts leave behind matters less than that Parse returns; the bound only shows
        // that no stray entries pile up.
        EXPECT_LE(schema->Store().Count(), 4u);
    }
    // 10,000 schemes mutated from a valid one.
    const std::wstring base =
        L"[Globals]\r\nTextColor = 1 2 3\r\n[Window.Caption(Active)]\r\nImageFile = A\\B.png\r\n"
        L"SizingMargins = 1, 2, 3, 4\r\n[SysMetrics]\r\nCaptionFont = 宋体, 9, Bold\r\n";
    // Mostly characters the parser gives a meaning to, so that edits hit brackets, separators,
    // line ends and numbers more often than plain letters would.
    const wchar_t alphabet[] = L"[]().,:;= \r\n0123456789ABCPQ";
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 random(49);
    for (int round = 0; round < 10000; ++round) {
        std::wstring text = base;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                // The array size includes the terminating zero, and the minus one keeps it from
                // being picked.
                text[at] = alphabet[random() % (sizeof(alphabet) / sizeof(wchar_t) - 1)];
                break;
            case 1:
                // erase stops at the end of the string when fewer characters are left than asked
                // for.
                text.erase(at, 1 + random() % 4);
                break;
            default:
                text.insert(at, 1, alphabet[random() % (sizeof(alphabet) / sizeof(wchar_t) - 1)]);
                break;
            }
            // The next edit takes a remainder by text.size(), which must not be 0.
            if (text.empty()) text = L"[";
        }
        auto schema = Parsed(text);
        // The base text has four keys and a round makes at most six edits, which together give 10.
        EXPECT_LE(schema->Store().Count(), 10u);
    }
}
