/*
 * Pairs sample entries with their outcomes and turns a parsed record into text, so that a single
 * string comparison checks all the fields Describe writes. A caller parses a row's text with its
 * noFather flag, compares result and code, and on success compares Describe of the record with
 * expected. The keys and their order in Describe are therefore part of the data: renaming a key or
 * moving a call means changing the rows that use it. The function and the table are inline, so
 * several test sources can include the header.
 */
#pragma once
// The parser's table of cases: each text with its outcome. The parser's own
// test checks every row; the composer's round trip and the fault marking read
// the same rows.
#include "textengine/PersonRecord.h"
#include "textengine/WideText.h"

#include <string>

namespace parsertable {

// Every non-empty field of a record as "key=value" lines, in a fixed order, so
// a row of the table states the whole outcome and an unexpected field fails.
inline std::wstring Describe(const PersonRecord& r) {
    std::wstring d;
    // Skips an empty field, so a row names only the fields that are set, and a field filled by
    // mistake adds a line that no row expects.
    auto add = [&d](const wchar_t* key, const KString& v) {
        if (!v.IsEmpty()) d += std::wstring(key) + L"=" + Wide(v) + L"\n";
    };
    // Written even when it is 0, as for 李公子, where no rank is given. A son's rank is stored as it
    // is, 五十一子 giving 51, while a daughter's has 100 added, 十六女 giving 116. The entry parsed
    // without a father has -1.
    d += L"bei=" + std::to_wstring(r.sb_bei) + L"\n";
    // Left out when zero; the entry that ends in 详前 expects 1.
    if (r.sb_bx) d += L"bx=" + std::to_wstring(r.sb_bx) + L"\n";
    add(L"min", r.sb_min);
    add(L"pname", r.sb_pname);
    add(L"fu", r.sb_fu);
    // The numbered name fields follow the keyword's form: 1 for the plain word, 2 for 又 and 3 for
    // 亦. So 名甲，又名乙，亦名丙 fills min1, min2 and min3, and zihao and hao do the same for 字 and 号. 一字
    // also goes to the third place.
    add(L"min1", r.sb_min1);
    add(L"min2", r.sb_min2);
    add(L"min3", r.sb_min3);
    add(L"zihao1", r.sb_zihao1);
    add(L"zihao2", r.sb_zihao2);
    add(L"zihao3", r.sb_zihao3);
    add(L"hao1", r.sb_hao1);
    add(L"hao2", r.sb_hao2);
    add(L"hao3", r.sb_hao3);
    // Keeps the words after 行 as text, so 行三 gives 三. It is separate from the numeric rank in bei:
    // one row has bei=1 together with hangji=三.
    add(L"hangji", r.sb_hangji);
    // One string holds all the name kinds, each as a label and a value between control markers.
    // 讳某，乳名狗 is shown as 讳:某;乳名:狗; in the order of the entry.
    if (!r.sb_hui.IsEmpty()) {
        // \x01d label \x02d \x01e value \x02e -> label:value;
        std::wstring h = Wide(r.sb_hui);
        // The literals are split because a hex escape takes in every hex digit after it: written
        // in one piece, \x01d would be the single character 0x1D instead of 0x01 followed by the
        // letter d. Joining them would make the search miss the markers.
        ReplaceAllOf(h,
                     L"\x01"
                     L"d",
                     L"");
        // The end of a label and the start of its value are replaced together, so the pair becomes
        // one colon.
        ReplaceAllOf(h,
                     L"\x02"
                     L"d\x01"
                     L"e",
                     L":");
        ReplaceAllOf(h,
                     L"\x02"
                     L"e",
                     L";");
        d += L"hui=" + h + L"\n";
    }
    // Keys for the six list slots, matched by index with sb_zi and sb_nv. The number is also the
    // one in the placeholder: with two wives, the first clause fills zi1 and leaves <1> in the
    // text, the second fills zi2 and leaves <2>.
    static const wchar_t* const kZi[] = {L"zi1", L"zi2", L"zi3", L"zi4", L"zi5", L"zi6"};
    static const wchar_t* const kNv[] = {L"nv1", L"nv2", L"nv3", L"nv4", L"nv5", L"nv6"};
    for (int i = 0; i < 6; ++i) add(kZi[i], r.sb_zi[i]);
    for (int i = 0; i < 6; ++i) add(kNv[i], r.sb_nv[i]);
    // The heir sentences fill these lists, and the name in the text gives way to a numbered mark.
    // 立…王九、王十为嗣 gives sizi1=/王九/王十/ and the marks #1# and #2#. The sentence's ending picks the
    // field: 嗣孙 goes to sisun1 with !1!, 嗣曾孙 to sicunsun with $1$, and 兼祧 to tiaozi1 with *1*.
    add(L"sizi1", r.sb_sizi1);
    add(L"tiaozi1", r.sb_tiaozi1);
    add(L"sisun1", r.sb_sisun1);
    add(L"tiaosun1", r.s_tiaosun1);
    add(L"sicunsun", r.sb_sicunsun);
    add(L"sisun2", r.sb_sisun2);
    add(L"tiaosun2", r.sb_tiaosun2);
    add(L"sizi2", r.sb_sizi2);
    add(L"tiaozi2", r.sb_tiaozi2);
    add(L"sinv", r.sb_sinv);
    add(L"tiaonv", r.sb_tiaonv);
    // These kinds have one list each, and the clause in the text becomes a word such as YANGZI or
    // JIZI. The lines follow the order here, not that of the entry, so yangnv comes before jizi
    // even where 继子 was written first.
    add(L"yangzi", r.sb_yangzi);
    add(L"yangnv", r.sb_yangnv);
    add(L"aizi", r.sb_aizi);
    add(L"yizi", r.sb_yizi);
    add(L"mizi", r.sb_mizi);
    add(L"jizi", r.sb_jizi);
    add(L"ainv", r.sb_ainv);
    add(L"jinv", r.sb_jinv);
    add(L"zhuizi", r.sb_zhuizi);
    // What remains after the fields are taken out. It keeps the comma before it but loses a
    // closing full stop: 字子云，生于乾隆四十五年。 leaves ，生于乾隆四十五年.
    add(L"text", r.sb_text);
    return d;
}

struct EntryCase {
    // ParseEntryTests uses it as the test name, so it must stay unique and free of spaces and
    // punctuation.
    const char* name;
    const wchar_t* text;
    // Passed as ParseEntry's third argument. Only founderWithoutFather sets it, and that text goes
    // from the name straight to 字子明 with no father or relation.
    bool noFather;
    int result;               // 1 success, 0 failure
    // A field given twice with different values keeps the later one and warns: 字甲，字乙 gives
    // zihao1=乙 and code 6. The same value twice leaves the code at 0.
    int code;                 // the engine's code afterwards (warnings on success)
    // In rows with result 0 this is instead the full message for the code.
    const wchar_t* expected;  // Describe() of the record on success
};

inline const EntryCase kEntryCases[] = {
    EntryCase{"courtesyAndStyleNames", L"王五，李四长子，字子云，号竹林", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzihao1=子云\nhao1=竹林\n"},
    EntryCase{"textAfterFieldKeepsComma", L"王五，李四长子，字子云，生于乾隆四十五年。", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzihao1=子云\ntext=，生于乾隆四十五年\n"},
    EntryCase{"textAfterRelationKeepsComma", L"王五，李四长子，生于乾隆四十五年", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\ntext=，生于乾隆四十五年\n"},
    EntryCase{"noComma", L"王五李四长子", false, 0, 1, L"未检测到谱名。请在最开始输入谱名，并且紧跟一个逗号！"},
    EntryCase{"noFatherBeforeRelation", L"王五，长子", false, 0, 2,
              L"未检测到父名及父子关系。请在谱名后的逗号后面输入父名及父子关系（如：谁谁长子）！"},
    EntryCase{"noRelationWord", L"王五，李四，字子云", false, 0, 2,
              L"未检测到父名及父子关系。请在谱名后的逗号后面输入父名及父子关系（如：谁谁长子）！"},
    EntryCase{"gongziKeepsGong", L"王五，李公子", false, 1, 0, L"bei=0\nmin=王五\nfu=李公\n"},
    EntryCase{"asciiComma", L"王五,李四次子", false, 1, 0, L"bei=2\nmin=王五\nfu=李四\n"},
    // Ranks the sibling-order correction writes beyond the fiftieth son and the
    // fifteenth daughter; a backslash keeps a name that ends in a numeral whole.
    EntryCase{"fiftyFirstSon", L"王五，李德五十一子", false, 1, 0, L"bei=51\nmin=王五\nfu=李德\n"},
    EntryCase{"eightyEighthSon", L"王五，李德八十八子", false, 1, 0, L"bei=88\nmin=王五\nfu=李德\n"},
    EntryCase{"sixteenthDaughter", L"秀英，李德十六女", false, 1, 0, L"bei=116\nmin=秀英\nfu=李德\n"},
    EntryCase{"ninetyThirdDaughter", L"秀英，李德九十三女", false, 1, 0, L"bei=193\nmin=秀英\nfu=李德\n"},
    EntryCase{"numeralNameKeptWhole", L"王甲，王五\\十一子", false, 1, 0, L"bei=11\nmin=王甲\nfu=王五\n"},
    EntryCase{"emptyCourtesyName", L"王五，李四长子，字", false, 0, 5,
              L"系统检测到父名及父子关系后有“字”关键字，但是未说明“字什么”，请检查是否遗漏！"},
    EntryCase{"courtesyNameTwiceWarns", L"王五，李四长子，字甲，字乙", false, 1, 6,
              L"bei=1\nmin=王五\nfu=李四\nzihao1=乙\n"},
    EntryCase{"sameCourtesyNameTwiceIsQuiet", L"王五，李四长子，字甲，字甲", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzihao1=甲\n"},
    EntryCase{"keywordRightAfterKeyword", L"王五，李四长子，字行之", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzihao1=行之\n"},
    EntryCase{"escapedKeyword", L"王五，李四长子，号德\\行", false, 1, 0, L"bei=1\nmin=王五\nfu=李四\nhao1=德行\n"},
    EntryCase{"nameKinds", L"王五，李四长子，讳某，乳名狗", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nhui=讳:某;乳名:狗;\n"},
    EntryCase{"formerNameIsAKind", L"王五，李四三子，原名阿三，派名德三", false, 1, 0,
              L"bei=3\nmin=王五\nfu=李四\nhui=原名:阿三;派名:德三;\n"},
    EntryCase{"emptyNameKind", L"王五，李四长子，乳名，号竹林", false, 0, 23,
              L"系统检测到父名及父子关系后有“讳”关键字，但是未说明“讳什么”，请检查是否遗漏！"},
    EntryCase{"allNameFields",
              L"王五，李四长子，名甲，又名乙，亦名丙，字子云，又字伯云，一字叔云，号竹林，又号松林，亦号梅林，行三",
              false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nmin1=甲\nmin2=乙\nmin3=丙\nzihao1=子云\nzihao2=伯云\nzihao3=叔云\n"
              L"hao1=竹林\nhao2=松林\nhao3=梅林\nhangji=三\n"},
    EntryCase{"emptySiblingOrder", L"王五，李四长子，行，字子云", false, 0, 3,
              L"系统检测到父名及父子关系后有“行”关键字，但是未注明行几，请检查是否输入有误！"},
    EntryCase{"twoSons", L"王五，李四长子，生子二/王六/王七/", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzi1=/王六/王七/\ntext=，<1>\n"},
    EntryCase{"fewerNamesThanCount", L"王五，李四长子，生子二/王六/", false, 0, 33,
              L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
    EntryCase{"moreNamesThanCount", L"王五，李四长子，生子一/王六/王七/", false, 0, 33,
              L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
    EntryCase{"noCount", L"王五，李四长子，生子/王六/", false, 0, 32,
              L"输入的生子（女）信息中没有指出子（女）的个数！如：生子二/XX/YY/"},
    EntryCase{"emptyChildName", L"王五，李四长子，生子二/王六//王七/", false, 0, 34,
              L"输入的生子（女）信息中没有给出子女的名字！"},
    EntryCase{"noSlash", L"王五，李四长子，生子二王六王七", false, 0, 33,
              L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
    EntryCase{"elevenCharacterSon", L"王五，李四长子，生子一/一二三四五六七八九十甲/", false, 0, 33,
              L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
    EntryCase{"noteDoesNotCount", L"王五，李四长子，生子一/王六（早卒年十二岁）/", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzi1=/王六（早卒年十二岁）/\ntext=，<1>\n"},
    EntryCase{"daughterMarriageNotMeasured", L"王五，李四长子，生女一/秀英适同邑张公讳德明之长子/", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nnv1=/秀英适同邑张公讳德明之长子/\ntext=，{1}\n"},
    EntryCase{"sonsAndDaughters", L"王五，李四长子，娶陈氏，生子三/王六/王七/王八/，生女二/秀英/秀兰适张门/", false, 1,
              0, L"bei=1\nmin=王五\nfu=李四\nzi1=/王六/王七/王八/\nnv1=/秀英/秀兰适张门/\ntext=，娶陈氏，<1>，{1}\n"},
    EntryCase{"sonsPerWife", L"王五，李四长子，元配陈氏生子一/王六/，继配林氏生子二/王七/王八/", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzi1=/王六/\nzi2=/王七/王八/\ntext=，元配陈氏<1>，继配林氏<2>\n"},
    EntryCase{"sevenSonClauses",
              L"王五，李四长子，生子一/甲/，生子一/乙/，生子一/丙/，生子一/丁/，生子一/戊/，生子一/己/，生子一/庚/",
              false, 0, 25, L"输入的生子信息个数超过六个，请合并部分生子信息！"},
    EntryCase{"twoAdoptedClauses", L"王五，李四长子，养子一/王六/，养子一/王七/", false, 0, 28,
              L"输入的养子信息个数太多，请合并成一个！如：养子二/XX/YY/"},
    EntryCase{"adoptedSon", L"王五，李四长子，养子一/王八/", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nyangzi=/王八/\ntext=，YANGZI\n"},
    EntryCase{"specialChildren", L"王五，李四长子，生子一/王六/，继子一/王七/，赘子一/王八/，养女一/秀英/", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzi1=/王六/\nyangnv=/秀英/\njizi=/王七/\nzhuizi=/王八/\n"
              L"text=，<1>，JIZI，ZHUIZI，YANGNV\n"},
    EntryCase{"heirSentence", L"王五，李四长子，立胞弟王五之子王九为嗣", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nsizi1=/王九/\ntext=，立胞弟王五之子#1#为嗣\n"},
    EntryCase{"heirGrandson", L"王五，李四长子，立胞弟王五之子王九为嗣孙", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nsisun1=/王九/\ntext=，立胞弟王五之子!1!为嗣孙\n"},
    EntryCase{"heirGreatGrandson", L"王五，李四长子，立胞弟王五之子王九为嗣曾孙", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nsicunsun=/王九/\ntext=，立胞弟王五之子$1$为嗣曾孙\n"},
    EntryCase{"twoHeirs", L"王五，李四长子，立胞弟王五之子王九、王十为嗣", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nsizi1=/王九/王十/\ntext=，立胞弟王五之子#1#、#2#为嗣\n"},
    // Kinship words cut out of the middle leave a name the text does not hold.
    EntryCase{"heirNotInText", L"王五，李四长子，立王弟九为嗣", false, 0, 39, L"无效的立嗣（祧）信息！"},
    EntryCase{"heirEscaped", L"王五，李四长子，\\立王九为嗣", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\ntext=，\\立王九为嗣\n"},
    EntryCase{"heirOfTwoLines", L"王五，李四长子，以胞弟王五之子王九兼祧", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\ntiaozi1=/王九/\ntext=，以胞弟王五之子*1*兼祧\n"},
    EntryCase{"heirNameTooLong", L"王五，李四长子，立胞弟王五之子王九十为嗣", false, 0, 38,
              L"输入的立嗣（祧）信息中承嗣（祧）者的名字太长，不能超过两个字！"},
    EntryCase{"heirSentenceKeepsYizi", L"王五，李四长子，立义子王九为嗣", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nsizi1=/王九/\ntext=，立义子#1#为嗣\n"},
    EntryCase{"sonAndDaughterOfOneName", L"王五，李四长子，生子一/王六/，生女一/王六/", false, 0, 27,
              L"兄弟姐妹之间不能同名！"},
    EntryCase{"daughtersOfOneName", L"王五，李四长子，生女二/秀英/秀英/", false, 0, 27, L"兄弟姐妹之间不能同名！"},
    EntryCase{"daughtersOfOneNameMarriedApart", L"王五，李四长子，生女二/秀英适张/秀英适李/", false, 0, 27,
              L"兄弟姐妹之间不能同名！"},
    EntryCase{"summaryEntry", L"王五，李四长子，详前", false, 1, 0, L"bei=1\nbx=1\nmin=王五\nfu=李四\ntext=，详前\n"},
    EntryCase{"founderWithoutFather", L"王甲，字子明，生于乾隆四十五年庚子三月初五日子时", true, 1, 0,
              L"bei=-1\nmin=王甲\nzihao1=子明\ntext=，生于乾隆四十五年庚子三月初五日子时\n"},
    // Children must stand between slashes: the list after a colon is refused.
    EntryCase{"childrenAfterColonRefused",
              L"王甲，字子明，乙公长子，生于乾隆四十五年庚子三月初五日子时，娶李氏，生子二：丙、丁", false, 0, 33,
              L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
    EntryCase{"typicalEntry", L"王甲，乙公长子，字子明，生于乾隆四十五年庚子三月初五日子时，娶李氏，生子二/丙/丁/",
              false, 1, 0,
              L"bei=1\nmin=王甲\nfu=乙公\nzihao1=子明\nzi1=/丙/丁/"
              L"\ntext=，生于乾隆四十五年庚子三月初五日子时，娶李氏，<1>\n"},
    EntryCase{"longEntry",
              L"李德明，李四次子，字子昭，号静斋，行二，邑庠生，生于嘉庆十年乙丑正月十五日辰时，殁于同治三年甲子，"
              L"葬祖山，配陈氏，生子二/李文/李武（早卒）/，生女一/秀英适同邑张门/",
              false, 1, 0,
              L"bei=2\nmin=李德明\nfu=李四\nzihao1=子昭\nhao1=静斋\nhangji=二\nzi1=/李文/李武（早卒）/\n"
              L"nv1=/秀英适同邑张门/"
              L"\ntext=，邑庠生，生于嘉庆十年乙丑正月十五日辰时，殁于同治三年甲子，葬祖山，配陈氏，<1>，{1}\n"},
    EntryCase{"nameAfterCommaStaysInText", L"王五，李四长子，王五生于乾隆四十五年", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\ntext=，王五生于乾隆四十五年\n"},
    EntryCase{"nameRepeatedBeforeField", L"王五，李四长子王五字子云", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\nzihao1=子云\n"},
    EntryCase{"nameRepeatedAlone", L"王五，李四长子王五", false, 1, 0, L"bei=1\nmin=王五\nfu=李四\n"},
    EntryCase{"otherTextBeforeField", L"王五，李四长子早卒字子云", false, 1, 0,
              L"bei=1\nmin=王五\nfu=李四\ntext=早卒字子云\n"},
    EntryCase{"bracketedSecondNameStaysInName", L"王五（子明），李四长子", false, 1, 0,
              L"bei=1\nmin=王五（子明）\nfu=李四\n"},
    EntryCase{"barsRemoved", L"王五，李四长子，生于|乾隆", false, 1, 0, L"bei=1\nmin=王五\nfu=李四\ntext=，生于乾隆\n"},
};

}  // namespace parsertable
