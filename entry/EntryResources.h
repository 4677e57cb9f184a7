#pragma once
// Resource ids of the data-entry library (Entry.rc holds the texts). The ids
// are the system's own.

// Sibling orders: the generation has persons with neither a birth date nor a 行.
#define IDS_SIBLING_ORDER_ASK_PRINT_ORDER 57591
#define IDS_SIBLING_ORDER_UNAVAILABLE     57592

// The member tree's node image and the icons of the buttons over the tree.
// Scrivlet's tree dialog shows them too, under these ids (its tree picture,
// bitmap 225, is this library's).
#define IDB_MEMBER_NODE 225
// The tree moves both programs' trees share (Scrivlet's tree dialog, Kinloom's import window).
#define IDI_TREE_DETACH     278
#define IDI_TREE_MOVE_UP    220
#define IDI_TREE_MOVE_DOWN  221
#define IDI_TREE_LEVEL_UP   279
#define IDI_TREE_LEVEL_DOWN 280
#define IDI_TREE_SAVE_MOVES 218
#define IDI_MEMBER_EXPAND   289
// The system numbers the find button's icon 102, the number of the family-tree
// frame's icon (shell) as well; Kinloom carries both, so the find picture has
// an id of this library's range (entry/res/tool102.ico keeps the system's
// number in its name).
#define IDI_MEMBER_FIND 22000
// The key of correction files (.lfjbfix), a setting of the program.
#define IDS_CORRECTION_FILE_KEY 22001
#define IDI_MEMBER_EDIT         215
#define IDI_MEMBER_DELETE       219
#define IDI_ENTRY_SYNC_LINEAGE  306

// Dialog 226 "行几信息管理": the sibling orders generation by generation.
#define IDD_SIBLING_ORDER      226
#define IDC_SIBLING_PREVIEW    20
#define IDC_SIBLING_GENERATION 2038
#define IDC_SIBLING_LIST       2051
#define IDC_SIBLING_TYPE       2058

// ---- Photos of an entry (dialog 195 and the record editor's photo slots) ----
#define IDD_ENTRY_PHOTOS        195
#define IDC_PHOTO1_PICTURE      2035
#define IDC_PHOTO2_PICTURE      2036
#define IDC_ENTRY_PHOTO1_SET    2015
#define IDC_ENTRY_PHOTO1_DELETE 2016
#define IDC_ENTRY_PHOTO2_SET    2017
#define IDC_ENTRY_PHOTO2_DELETE 2018
#define IDC_PHOTO1_KEEP_PLACE   2037
#define IDC_PHOTO2_KEEP_PLACE   2068
#define IDR_PHOTO_EMPTY_FRAME   208
#define IDR_PHOTO_KEEP_PLACE    212
#define IDR_PHOTO_TWO_INCH      268
// ---- The entry form (111, 251 in the old-lineage arrangement) ----------------
// The system numbers Scrivlet's text-entry dialog 111 as well (scrivlet/
// ScrivletResources.h): each keeps the system's number, and Scrivlet carries
// this library's resources without its forms (KINLOOM_ENTRY_WITHOUT_FORMS).
#define IDD_DATA_ENTRY              111
#define IDD_DATA_ENTRY_OLD_LINEAGES 251
#define IDC_ENTRY_TEXT              1000
#define IDC_ENTRY_TEXT_GROUP        2150
#define IDC_ENTRY_LINEAGE_COMBO     2038
#define IDC_ENTRY_ADD_LINEAGE       2085
#define IDC_ENTRY_SCOPE_COMBO       2058
#define IDC_ENTRY_DELETE_LINEAGE    2086
#define IDC_ENTRY_SYNC_LINEAGE      2200
#define IDC_ENTRY_MEMO              20
#define IDC_ENTRY_ZHIXIA            22
#define IDC_ENTRY_FANGXI            24
#define IDC_ENTRY_SIDE_TITLE        23
#define IDC_ENTRY_MEMO_LABEL        2151
#define IDC_ENTRY_FILL_LABEL        2152
#define IDC_ENTRY_ZHIXIA_LABEL      2228
#define IDC_ENTRY_FANGXI_LABEL      2231
#define IDC_ENTRY_SIDE_TITLE_LABEL  2238
#define IDC_ENTRY_NUMERALS          2158
#define IDC_ENTRY_NO_BLANKS         2159
#define IDC_ENTRY_HINT              2313
#define IDC_ENTRY_PHOTOS            2010
#define IDC_ENTRY_ADD_PARTIAL       2194
#define IDC_MEMBER_TREE             2143
#define IDC_MEMBER_TEXT             21
#define IDC_MEMBER_SHOW_GENERATIONS 2068
#define IDC_MEMBER_EXPAND           2199
#define IDC_MEMBER_FIND             2196
#define IDC_MEMBER_EDIT             2083
#define IDC_MEMBER_DELETE           3

#define IDS_ENTRY_DISCARD_INPUT 57430

// ---- Choosing the father (123) and renaming the child (124) -----------------
#define IDD_CHOOSE_FATHER        123
#define IDD_CHILD_RENAME         124
#define IDC_CHOICE_HEADER        2200
#define IDC_CHOICE_LIST          2051
#define IDC_CHOICE_PREVIEW       20
#define IDC_RENAME_USE_TYPED     2037
#define IDC_RENAME_USE_LISTED    2068
#define IDS_CHOOSE_FATHER_NONE   57590
#define IDS_CHOOSE_FATHER_SELECT 57417
#define IDS_RENAME_SELECT        57419
#define IDS_RENAME_CONFIRM       57420
#define IDS_RENAME_UPDATE_FAILED 57421

// ---- The join point of a partial text (179) ----------------------------------
#define IDD_JOIN_POINT             179
#define IDC_JOIN_ELDER_GENERATION  20
#define IDC_JOIN_ELDER_NAME        21
#define IDC_JOIN_PERSON_GENERATION 22

// ---- 修改谱文 of an exchange document's record (ZpTextEditDialog) -------------
#define IDD_EDIT_TREE               213
#define IDD_EDIT_TREE_LINEAGES      1002
#define IDD_EDIT_TREE_GROUP_CHILD   1007
#define IDD_EDIT_TREE_GROUP_TOP     1008
#define IDD_EDIT_LIST_LINEAGES      1009
#define IDD_EDIT_LIST               1010
#define IDD_EDIT_TEXT_ONLY          1011
#define IDC_ZP_EDIT_TEXT            20
#define IDC_ZP_EDIT_NOTE            21
#define IDC_ZP_EDIT_NAME            22
#define IDC_ZP_EDIT_QUICK_NAME      23
#define IDC_ZP_EDIT_FATHER_RELATION 24
#define IDC_ZP_EDIT_HOUSE           42
#define IDC_ZP_EDIT_BRANCH          43
#define IDC_ZP_EDIT_SIDE_TITLE      44
#define IDC_ZP_EDIT_LINEAGE         2038
#define IDC_ZP_EDIT_ADD_LINEAGE     2085
#define IDC_ZP_EDIT_PHOTOS          2010
#define IDC_ZP_EDIT_NUMERALS        2158
#define IDC_ZP_EDIT_NO_BLANKS       2159
#define IDC_ZP_EDIT_SET_BROKEN      2013
#define IDC_ZP_EDIT_CHANGE_ELDER    2011
#define IDC_ZP_EDIT_SET_ORDINARY    2012

// ---- A lineage row of an exchange document's 原系表 (ZpLineageDialog) --------
// The controls of both programs' templates (Kinloom's 1012, Scrivlet's 239).
#define IDC_ZP_LINEAGE_START_LABEL  2150
#define IDC_ZP_LINEAGE_START        23
#define IDC_ZP_LINEAGE_NAME         20
#define IDC_ZP_LINEAGE_RESIDENCE    25
#define IDC_ZP_LINEAGE_MARGIN_TITLE 21
#define IDC_ZP_LINEAGE_TOP_TITLE    22
#define IDC_ZP_LINEAGE_NOTE         24
#define IDC_ZP_LINEAGE_PREFIX       26
#define IDC_ZP_LINEAGE_SUFFIX       27
