#pragma once
// Resource ids of the lineage and volume dialogs (lineage/Lineage.rc). The ids
// are the system's own.

// ---- Volumes ----------------------------------------------------------------
#define IDD_OPEN_VOLUME            280
#define IDC_VOLUME_LIST            2051
#define IDC_VOLUME_NEW             2075
#define IDC_VOLUME_EDIT            2083
#define IDC_VOLUME_DELETE          3
#define IDC_VOLUME_COPY            2011
#define IDC_VOLUME_MERGE           2010
#define IDD_VOLUME                 298
#define IDC_VOLUME_NAME            20
#define IDC_VOLUME_FIRST_PAGE      21
#define IDC_VOLUME_HAS_TOC         2037
#define IDC_VOLUME_HAS_QUICK_TABLE 2068

// ---- The record editor (119, and 284 in the family-tree work mode) ------------
#define IDD_PERSON_EDIT        119
#define IDD_PERSON_EDIT_FAMILY 284
#define IDC_EDIT_NAME          20
#define IDC_EDIT_FATHER        21
#define IDC_EDIT_MIN1          22
#define IDC_EDIT_ZIHAO1        24
#define IDC_EDIT_HAO1          25
#define IDC_EDIT_HUI           26
#define IDC_EDIT_TEXT          27
#define IDC_EDIT_HANGJI        28
#define IDC_EDIT_MIN2          23
#define IDC_EDIT_MIN3          29
#define IDC_EDIT_ZIHAO2        30
#define IDC_EDIT_ZIHAO3        31
#define IDC_EDIT_HAO2          32
#define IDC_EDIT_HAO3          33
#define IDC_EDIT_XUEMING       34
#define IDC_EDIT_BIMING        35
#define IDC_EDIT_RUMING        36
#define IDC_EDIT_GUANMING      37
#define IDC_EDIT_GUANHUI       38
#define IDC_EDIT_ZHIMING       39
#define IDC_EDIT_FAMING        40
#define IDC_EDIT_MEMO          41
#define IDC_EDIT_FANGXI        42
#define IDC_EDIT_ZHIXIA        43
#define IDC_EDIT_CEBIANTITLE   44
#define IDC_EDIT_DICTNAME      45
#define IDC_EDIT_XIANGMING     46
#define IDC_EDIT_PAIMING       47
#define IDC_EDIT_YUANPAI       48
#define IDC_EDIT_YUANPAIMING   49
#define IDC_EDIT_YUANHANG      50
#define IDC_EDIT_BENHANG       51
#define IDC_EDIT_YUANMING      52
#define IDC_EDIT_KAOMING       53
#define IDC_EDIT_HONORIFIC     2010
#define IDC_EDIT_LINESPACE     2038
#define IDC_EDIT_DIGITS_OPTION 2096
#define IDC_EDIT_BLANKS_OPTION 2158
#define IDC_EDIT_PHOTO1_UPLOAD 2019
#define IDC_EDIT_PHOTO1_DELETE 2230
#define IDC_EDIT_PHOTO2_UPLOAD 2034
#define IDC_EDIT_PHOTO2_DELETE 2231

// ---- The text preview popup (150) and the date table (151) --------------------
#define IDD_TEXT_PREVIEW           150
#define IDC_TEXT_PREVIEW_ANCESTORS 2109
#define IDC_TEXT_PREVIEW_EDIT      2083
#define IDC_TEXT_PREVIEW_TEXT      20
#define IDD_DATE_TABLE             151
#define IDC_DATE_TABLE_LIST        2051
// ---- Lineage information (178, also in the split mode) ----------------------
#define IDD_LINEAGE_INFO       178
#define IDC_LINEAGE_INFO_PROPS 2312
// ---- The two questions of a split among the old book's lineages: where the
// ---- person stands (295) and which lineage he goes to (1018) -------------------
#define IDD_SPLIT_PLACEMENT     295
#define IDD_SPLIT_TARGET        1018
#define IDC_SPLIT_FIRST         2039
#define IDC_SPLIT_OTHER         2040
#define IDC_SPLIT_LINEAGES      2038
#define IDC_SPLIT_MEMBERS       2051
#define IDC_SPLIT_LINEAGE_LABEL 2150
#define IDC_SPLIT_MEMBER_LABEL  2151
#define IDC_SPLIT_TEXT          20

// ---- The print-volume dialog (288, and 287 in the family-tree work mode) ------
#define IDD_PRINT_VOLUME          288
#define IDD_PRINT_VOLUME_FAMILY   287
#define IDC_PRINT_VOLUME_LIST     2038
#define IDC_PRINT_RED_NAMES       2037
#define IDC_PRINT_WATERMARK_LABEL 2150
#define IDC_PRINT_WATERMARK       21
#define IDC_PRINT_ANALYSE         2010
#define IDC_PRINT_DOUBLE_PAGES    2011
// ---- Lineage correction: the same name (132), the father's lineage (255),
// ---- 修正世系 (146) ------------------------------------------------------------
#define IDD_BIND_SAME_NAME        132
#define IDD_CHOOSE_FATHER_LINEAGE 255
#define IDD_CORRECT_LINEAGE       146
#define IDC_LINEAGE_CHOICE_LIST   2051
#define IDC_LINEAGE_PREVIEW       20
#define IDC_SAME_NAME_WARNING1    2071
#define IDC_SAME_NAME_WARNING2    2072
#define IDC_CORRECT_ORIGIN        2109
#define IDC_CORRECT_FIND          2196

// ---- Adding and choosing a lineage of the old book's set (239, 282) ---------
#define IDD_ADD_LINEAGE                 239
#define IDC_ADD_LINEAGE_PROPS           2312
#define IDD_CHOOSE_LINEAGE              282
#define IDC_CHOOSE_LINEAGE_PROMPT       2150
#define IDC_CHOOSE_LINEAGE_ADD          2075
#define IDC_CHOOSE_LINEAGE_DELETE_EMPTY 2010

// ---- The lineage manager's dialogs: 更改世数 (264), 指定世数 (1003), 合并老谱世系
// ---- (175), 撤销另立世系 (292) -------------------------------------------------
#define IDD_CHANGE_GENERATION 264
#define IDC_GENERATION_OLD    20
#define IDC_GENERATION_NEW    21
#define IDD_GENERATION_INPUT  1003
#define IDC_GENERATION_INPUT  20
#define IDD_MERGE_OLD_LINEAGE 175
#define IDD_REVOKE_SPLIT      292
#define IDC_REVOKE_ALL        2010
#define IDC_REVOKE_INVERT     2011
#define IDC_REVOKE_NONE       2012
#define IDC_REVOKE_FIND       2196

// ---- A lineage row of an exchange document's 原系表 (1012) -------------------
// Its controls are entry's IDC_ZP_LINEAGE_* (entry/EntryResources.h).
#define IDD_ADD_ZP_LINEAGE 1012

// ---- Help texts of the lineage name's parts, and the volume tip ---------------
#define IDS_HELP_LINEAGE_NAME       57713
#define IDS_HELP_CHART_NAME         57714
#define IDS_HELP_MARGIN_TITLE       57698
#define IDS_HELP_CHART_MARGIN_TITLE 57710
#define IDS_HELP_TOP_TITLE          57715
#define IDS_HELP_TOC_TITLE          57716
#define IDS_HELP_CHART_TOC_TITLE    57717
#define IDS_HELP_GENERATION_PREFIX  57718
#define IDS_HELP_GENERATION_SUFFIX  57719
#define IDS_HELP_RESIDENCE          57720
#define IDS_HELP_LINEAGE_NOTE       57721
#define IDS_CHOOSE_VOLUME_TIP       57582

// ---- The lineage manager (177) ------------------------------------------------
#define IDD_LINEAGE_MANAGER      177
#define IDC_LM_LIST              2051
#define IDC_LM_OLD_ARRANGEMENT   2037
#define IDC_LM_RESET             2182
#define IDC_LM_INSERT            2075
#define IDC_LM_MERGE             2183
#define IDC_LM_DELETE            3
#define IDC_LM_EDIT              2184
#define IDC_LM_JOIN              2010
#define IDC_LM_CHANGE_GENERATION 2289
#define IDC_LM_REVOKE            2311
#define IDC_LM_FIND              2196
#define IDC_LM_UP                2110
#define IDC_LM_DOWN              2111
#define IDC_LM_SAVE              2191

// ---- The naming rules of a reset (145) ----------------------------------------
#define IDD_RESET_LINEAGE 145
#define IDC_RESET_PROPS   2150
#define IDC_RESET_SCOPE   2038
