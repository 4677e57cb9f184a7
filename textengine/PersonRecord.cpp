/*
 * Sets up and resets the person record and handles the text forms of its names. Honorifics move
 * between three forms here: the Encode functions turn a final 公 or 祖 into the stored marker,
 * DisplayName turns it back for reading, and StripHonorificSuffix drops it. The rest builds the
 * marked groups of sb_hui and cuts kinship words out of phrases.
 */
#include "textengine/PersonRecord.h"

#include "framework/KSystem.h"
#include "framework/KWin32.h"
#include "textengine/TextEngineResources.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

const wchar_t* const kNameKindLabels[16] = {
    L"讳",   L"学名", L"官名",   L"法名", L"职名", L"笔名", L"官讳", L"乳名",
    L"庠名", L"派名", L"原派名", L"原派", L"原行", L"本行", L"原名", L"考名",
};

PersonRecord::PersonRecord() { Reset(); }

// The constructor relies on this alone, and the numbers have no initial values in the struct, so a
// new field must be added here.
void PersonRecord::Reset() {
    sb_id = sb_fuid = 0;
    sb_shi = 0;
    sb_bx = 0;
    sb_turnnextbkpg = sb_turnbackbkpg = sb_dropsxtnextbkpg = sb_dropsxtbackbkpg = 0;
    sb_prnord = sb_children = sb_shizu = sb_shixu = sb_hangxu = sb_linespace = 0;
    sb_sxid = sb_yxid = sb_detail = -1;
    sb_bei = kRelationNone;
    for (KString* s : {&sb_min,      &sb_pname,   &sb_fu,      &sb_min1,   &sb_min2,    &sb_min3,       &sb_zihao1,
                       &sb_zihao2,   &sb_zihao3,  &sb_hui,     &sb_hao1,   &sb_hao2,    &sb_hao3,       &sb_hangji,
                       &sb_dictname, &sb_tiaozi1, &sb_sizi1,   &sb_sisun1, &s_tiaosun1, &sb_sisun2,     &sb_tiaosun2,
                       &sb_sizi2,    &sb_sinv,    &sb_tiaozi2, &sb_tiaonv, &sb_yangzi,  &sb_yangnv,     &sb_aizi,
                       &sb_yizi,     &sb_mizi,    &sb_jizi,    &sb_ainv,   &sb_jinv,    &sb_zhuizi,     &sb_sicunsun,
                       &sb_text,     &sb_hangwen, &sb_memo,    &sb_fangxi, &sb_zhixia,  &sb_cebiantitle})
        s->Empty();
    for (int i = 0; i < 6; ++i) {
        sb_zi[i].Empty();
        sb_nv[i].Empty();
    }
    sb_photo1.Free();
    sb_photo2.Free();
}

KString MakeNameKindGroup(const wchar_t* label, const KString& value) {
    // The literals are split because a hex escape takes in every hex digit that follows: joined,
    // \x01 and d would be read as the single character \x1d.
    KString g(
        L"\x01"
        L"d");
    g += label;
    g += L"\x02"
         L"d\x01"
         L"e";
    g += value;
    g += L"\x02"
         L"e";
    return g;
}

KString& StripHonorificSuffix(KString& out, const KString& name) {
    const int n = name.GetLength();
    if (n > 0 && (name.GetAt(n - 1) == L'G' || name.GetAt(n - 1) == L'Z'))
        out = KString(name.GetString(), n - 1);
    else
        out = name;
    return out;
}

KString& DisplayName(KString& out, const KString& name) {
    const int n = name.GetLength();
    if (n > 0 && name.GetAt(n - 1) == L'G')
        out = KString(name.GetString(), n - 1) + L"公";
    else if (n > 0 && name.GetAt(n - 1) == L'Z')
        out = KString(name.GetString(), n - 1) + L"祖";
    else
        out = name;
    return out;
}

namespace {

// ask(stringId) answers the question of a one- or two-character name.
template <class Ask>
void EncodeHonorificSuffixAsking(KString& name, Ask ask) {
    const int n = name.GetLength();
    if (n == 0) return;
    const wchar_t last = name.GetAt(n - 1);
    if (last != L'公' && last != L'祖') return;
    // Only short names lead to a question, since 公 may belong to the name itself: 王公 is asked
    // about, 王大公 is marked at once.
    if (CharCount(Wide(name)) <= 2 && !ask(last == L'公' ? IDS_HONORIFIC_GONG_QUESTION : IDS_HONORIFIC_ZU_QUESTION))
        return;
    name.SetAt(n - 1, last == L'公' ? L'G' : L'Z');
}

}  // namespace

void EncodeHonorificSuffix(KString& name) {
    EncodeHonorificSuffixAsking(
        name, [](UINT question) { return AppMessageBoxId(question, MB_YESNO | MB_ICONQUESTION) == IDYES; });
}

void EncodeHonorificSuffix(KString& name, HonorificQuestion ask) {
    EncodeHonorificSuffixAsking(name, [ask](UINT question) {
        KString text;
        text.LoadString(question);
        // With a null ask, short names stay unmarked, but longer ones are still marked.
        return ask && ask(text.GetString());
    });
}

void StripKinshipWords(KString& phrase) {
    static Pattern kinship(
        L"([胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣]*[兄弟])|([兼两二三四五六七八发]祧)|(（.*）)|"
        L"([女赘]*婿)|(外*甥)|([胞亲族堂从房内外][子侄])|(本姓侄)|(.*裔孙)|(.*后裔)|(.*支下)");
    std::wstring w = Wide(phrase);
    int s = 0, e = 0;
    // Searches again from the start after each removal, so several kinship words go one by one.
    // 族侄王五 becomes 王五, and 张公裔孙李四 becomes 李四, as that alternative takes everything before 裔孙.
    while (kinship.Find(w, 0, &s, &e) && e > s)  // every alternative takes a character: this ends
        w.erase(s, e - s);
    // A lone 侄 or 女 matches no alternative above, so one such leading character is removed here:
    // 侄王五 becomes 王五.
    if (!w.empty() && (w[0] == L'侄' || w[0] == L'兄' || w[0] == L'女' || w[0] == L'弟')) w.erase(0, 1);
    phrase = ToKString(w);
}
