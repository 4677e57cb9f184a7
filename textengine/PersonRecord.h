#pragma once
// One person of a genealogy as the text engine parses it from genealogy text
// and as the composer turns it back into text. Every field mirrors one column
// of the volume's person table (same name), so a record is read from one row
// and written as one row. A plain value: copies share text storage by
// reference count and are independent.
#include "framework/KBuffer.h"
#include "framework/KString.h"
#include "textengine/RelationCodes.h"

#include <cstdint>

struct PersonRecord {
    PersonRecord();
    // Numbers 0 (sb_sxid, sb_yxid, sb_detail, sb_bei -1), every text empty,
    // both photos freed: the state before each parse.
    void Reset();

    std::int32_t sb_id;
    std::int32_t sb_fuid;
    std::int16_t sb_shi;
    std::int16_t sb_bei;  // RelationCode
    std::int16_t sb_bx;   // 0 ordinary, 1 details elsewhere, 2 approved
    std::int32_t sb_sxid;
    std::int32_t sb_yxid;
    std::int32_t sb_detail;
    std::int32_t sb_turnnextbkpg;
    std::int32_t sb_turnbackbkpg;
    std::int32_t sb_dropsxtnextbkpg;
    std::int32_t sb_dropsxtbackbkpg;
    std::int32_t sb_prnord;
    std::int32_t sb_children;
    std::int32_t sb_shizu;
    std::int32_t sb_shixu;  // PackedDate of the birth
    std::int32_t sb_hangxu;
    std::int32_t sb_linespace;

    KString sb_min;    // the name as stored, with the honorific marker
    KString sb_pname;  // a second name in brackets after the name
    KString sb_fu;
    KString sb_min1, sb_min2, sb_min3;
    KString sb_zihao1, sb_zihao2, sb_zihao3;
    KString sb_hui;  // NameKindGroups
    KString sb_hao1, sb_hao2, sb_hao3;
    KString sb_hangji;
    KString sb_dictname;
    KString sb_tiaozi1, sb_sizi1, sb_sisun1, s_tiaosun1;
    KString sb_sisun2, sb_tiaosun2;
    KString sb_zi[6];  // sb_zi1 .. sb_zi6
    KString sb_nv[6];  // sb_nv1 .. sb_nv6
    KString sb_sizi2, sb_sinv, sb_tiaozi2, sb_tiaonv;
    KString sb_yangzi, sb_yangnv, sb_aizi, sb_yizi, sb_mizi, sb_jizi, sb_ainv, sb_jinv, sb_zhuizi;
    KString sb_sicunsun;
    KString sb_text;  // the rest of the text with placeholders
    KString sb_hangwen;
    KString sb_memo;
    KString sb_fangxi;
    KString sb_zhixia;
    KString sb_cebiantitle;
    KBuffer sb_photo1, sb_photo2;
};

// The 16 further name kinds of sb_hui, in their order.
extern const wchar_t* const kNameKindLabels[16];
// One NameKindGroup: \x01 d label \x02 d \x01 e value \x02 e.
KString MakeNameKindGroup(const wchar_t* label, const KString& value);

// A final "G" stands for 公 and "Z" for 祖 in stored names.
KString& StripHonorificSuffix(KString& out, const KString& name);
KString& DisplayName(KString& out, const KString& name);
// Marks a final 公 as "G" and a final 祖 as "Z". A one- or two-character
// name is marked only when the user answers Yes to the question of the string
// table (a Yes/No message box with the question icon).
void EncodeHonorificSuffix(KString& name);
// The same with the question (the string table's text) put to ask instead of
// a message box; a null ask answers No.
using HonorificQuestion = bool (*)(const wchar_t* question);
void EncodeHonorificSuffix(KString& name, HonorificQuestion ask);

// Removes kinship words from a phrase that names a relative (胞弟王五 -> 王五).
void StripKinshipWords(KString& phrase);
