/*
 * Binds names to the plain numbers by which code and resource script mean the same string, dialog,
 * picture, command or control. As macros they serve the resource compiler and the C++ compiler
 * alike, but both see a bare integer, so a name taken from the wrong dialog still compiles.
 * Windows looks up a resource by type and number together, so menu 102 and string 102 are two
 * things. A control number is looked up within its parent window, which lets 20 or 2051 return in
 * one dialog after another. After a change here, code and resources must both be rebuilt.
 */
#pragma once
// Resource ids of the shell: its messages, the main frame (menus, toolbars,
// pictures, the commands of the main menu), choosing and opening a genealogy,
// and the new-genealogy wizard. Their texts and dialogs are in shell/Shell.rc,
// which every program linking the shell includes. The ids are the system's own.

// ---- Messages of the start and of fatal failures ---------------------------
#define IDS_APP_TITLE               1
// CheckRichEdit shows this text with Yes and No and opens the download page on Yes, so it has to
// be worded as a question. Either answer ends the start, because the function returns false both
// ways.
#define IDS_NO_RICHEDIT             57584
#define IDS_CANNOT_ENCRYPT_DATABASE 57585
// FatalMessageId picks this text for an exception code, an archive fault and an integer with no
// row in its table, and RunGuarded uses it for anything thrown that is not an int, so the wording
// must fit all of these. RunGuarded reads 0 as "show nothing", so a fatal message can't have the
// id 0.
#define IDS_FATAL_EXCEPTION         57586
// Shown after RunGuarded has called CloseRollingBack, so the text can't offer to save or go on.
#define IDS_NOT_ENOUGH_RIGHTS       57587

// ---- Main frame ---------------------------------------------------------
// One id names the icon, menu, toolbar, accelerators and title string of a
// frame: 101 for the professional work mode, 102 for the family-tree mode.
#define IDR_MAINFRAME        101
// As a string id this equals IDS_RESULT_WINDOW_TITLE: loading either name from the same module
// gives the same text, and an edit to string 102 shows in both places.
#define IDR_FAMILYTREE_FRAME 102
// Image strips of the toolbars (16 x 16 images, RGB(192,192,192) is transparent).
#define IDB_TOOLBAR_MAINFRAME  275
#define IDB_TOOLBAR_FAMILYTREE 282
// Pictures built into the program (custom resource types "JPEG" and "GIF").
#define IDR_BACKGROUND_PICTURE 278
// Has to be looked up with its custom type name as well as its number; LoadBitmap searches the
// bitmap type alone and would not find it.
#define IDR_CHOOSER_BANNER     279

// Titles of the frame's singleton and result windows.
#define IDS_RESULT_WINDOW_TITLE   102
#define IDS_IMPORT_WINDOW_TITLE   103
#define IDS_PROOFING_WINDOW_TITLE 104
#define IDS_ENTRY_WINDOW_TITLE    106
// 0xE000 is 57344, which lies below the message strings of this file numbered from 57416 to 57709.
#define IDS_FRAMEWORK_APP_TITLE   0xE000

// ---- Choosing and opening a genealogy -----------------------------------
#define IDD_CHOOSE_GENEALOGY   172
#define IDC_CHOOSER_BANNER     2237
#define IDC_GENEALOGY_LIST     1028
#define IDC_ADD_GENEALOGY      2075
#define IDD_SET_PASSWORD       184
#define IDD_GENEALOGY_PASSWORD 185
#define IDC_PASSWORD           20
#define IDC_NEW_PASSWORD       21
#define IDC_REPEAT_PASSWORD    22

// ---- Main-menu commands -------------------------------------------------
#define ID_FILE_IMPORT             40001
// WM_COMMAND carries the command in the low 16 bits of wParam, so a command id must stay below
// 65536 and be read as unsigned: 40001 held in a signed 16-bit value becomes -25535.
#define ID_FILE_PAGE_SETUP         40002
#define ID_FILE_PRINT_PREVIEW      40003
#define ID_FILE_PRINT_BRANCH_BOOK  40004
#define ID_FILE_EXIT               40006
#define ID_EDIT_MODIFY_RECORD      40008
#define ID_EDIT_CORRECT_LINEAGE    40009
#define ID_EDIT_FIND_RECORDS       40010
#define ID_GENEALOGY_PAGE_LAYOUT   40011
#define ID_GENEALOGY_SWITCH        40015
#define ID_GENEALOGY_PROOFING      40019
#define ID_GENEALOGY_VOLUMES       40022
#define ID_GENEALOGY_PREFACES      40024
#define ID_GENEALOGY_GRAVE_MAPS    40025
#define ID_TOOLS_ERA_LOOKUP        40029
#define ID_FILE_CORRECTIONS        40030
#define ID_FILE_TEXT_FORMAT        40031
#define ID_GENEALOGY_DETAIL_LINKS  40033
#define ID_TOOLS_DATE_TABLE        40034
#define ID_TOOLS_DOUBLE_HOURS      40039
#define ID_TOOLS_PEOPLE_COUNT      40040
// The number counts as taken: a new command needs one that appears nowhere in this block. The
// block is in ascending order, which makes a free number easy to spot.
#define ID_RESERVED_40044          40044
#define ID_GENEALOGY_ADD           40046
#define ID_GENEALOGY_BASIC_INFO    40047
#define ID_EDIT_DELETE_RECORD      40048
#define ID_VERSION_ITEM            40052
#define ID_GENEALOGY_LINEAGES      40063
#define ID_RESERVED_40068          40068
#define ID_GENEALOGY_DROP_OLD_BOOK 40069
#define ID_GENEALOGY_PASSWORD      40073
#define ID_GENEALOGY_LAYOUT_STYLE  40074
// The export commands are scattered over 40076, 40092, 40096, 40107 and 40115. A range test from
// first to last would also catch ID_GENEALOGY_PHOTOS (40079) and others, so they have to be named
// one by one.
#define ID_EXPORT_BY_PRINT_ORDER   40076
#define ID_GENEALOGY_PHOTOS        40079
#define ID_GENEALOGY_LINEAGE_CHART 40080
#define ID_GENEALOGY_SIBLING_ORDER 40081
#define ID_GENEALOGY_PRINT_ORDER   40087
#define ID_TOOLS_LINEAGE_TREE      40090
#define ID_GENEALOGY_ORIGIN_CHARTS 40091
#define ID_EXPORT_BY_GENERATION    40092
#define ID_EDIT_SPLIT_LINEAGE      40093
#define ID_EDIT_ENTER_RECORDS      40094
#define ID_TOOLS_COMPACT_DATABASE  40095
#define ID_EXPORT_BY_ENTRY_ORDER   40096
#define ID_FILE_PRINT_DECEASED     40100
#define ID_EXPORT_ZP_DOCUMENT      40107
#define ID_TOOLBAR_40108           40108
#define ID_HELP_ABOUT              40110
#define ID_HELP_WEB_SITE           40111
#define ID_HELP_ONLINE_UPDATE      40112
#define ID_HELP_ONLINE_HELP        40113
#define ID_EXPORT_DESCENDANTS      40115
#define ID_EDIT_LIST_SAME_NAME     40116
#define ID_EDIT_LIST_COLUMNS       40117
#define ID_EDIT_LIST_UNUSUAL_CHARS 40118
#define ID_HELP_UPDATE_WUBI        40121
#define ID_EDIT_FULL_TEXT_SEARCH   40123
#define ID_FILE_NEW_VOLUME         40126
#define ID_FILE_OPEN_VOLUME        40127
#define ID_HELP_FEEDBACK           40130
#define ID_TOOLS_COPY_SETTINGS     40131
#define ID_RESERVED_40132          40132
#define ID_FILE_MERGE_VOLUMES      40135
#define ID_EDIT_LIST_DETAIL_LINKS  40137

// ---- Finding persons and their result lists ------------------------------
#define IDS_FIND_NEEDS_CONDITION 57416
#define IDS_FIND_QUERY_FAILED    57433
#define IDS_FIND_NO_RECORDS      57434
// 57435, between this id and IDS_FIND_NO_RECORDS, belongs to the print preview, so the find
// messages are not an unbroken run.
#define IDS_FIND_NO_CHILDREN     57436
// ---- Print preview of a volume ---------------------------------------------
#define IDS_PREVIEW_UNMATCHED_SUMMARY 57435
#define IDD_FIND_RECORDS              117
#define IDD_FIND_RECORDS_FAMILY       283
#define IDD_LIST_FIND                 131
#define IDD_LIST_COLUMNS              139
// 275 is also IDB_TOOLBAR_MAINFRAME, which is no clash, since one is a dialog and the other a
// bitmap. Among dialogs a number must be unique, and the sections are not in numeric order, so
// check a new one against all IDD_ names and against 119 and 284, the record editor's.
#define IDD_FULL_TEXT_SEARCH          275
#define IDC_FIND_NAME                 2001
#define IDC_FIND_FATHER               2002
#define IDC_FIND_RANK                 2003
#define IDC_FIND_CHILD                2005
#define IDC_FIND_FUZZY                2007
#define IDC_FIND_TEXT                 2009
#define IDC_FIND_VOLUME               2038
#define IDC_FIND_GENERATION           1030
#define IDC_FIND_FIRST_ID             20
#define IDC_FIND_LAST_ID              21
#define IDC_FIND_WOMEN                2068
#define IDC_FIND_PHOTO                2096
#define IDC_FIND_BRANCH_TEXT          2097
#define IDC_FIND_LINE_TEXT            2098
#define IDC_FIND_SIDE_TITLE           2099
#define IDC_FIND_REGEXP               2158
#define IDC_FIND_NO_TEXT              2159
#define IDC_FIND_NEW_WINDOW           2037
#define IDC_FIND_EXPAND               2273
// The result window's list view has the number 2051 too (kResultListId). Code that looks for it
// must start from the right parent window.
#define IDC_LIST_COLUMN_CHECKS        2051
#define IDC_LIST_CHECK_ALL            2010
#define IDC_LIST_CHECK_NONE           2011
#define IDC_LIST_CHECK_INVERT         2012
#define IDC_FULL_TEXT_KEYWORDS        20
#define IDC_LIST_FIND_TEXT            20
#define IDC_LIST_FIND_NEXT            2196
// The row picture of the find lists: 父 (left half) and 子 (right half), 40 x 20.
#define IDB_FATHER_SON 270

// Ours (the shell's range): 打印预览 on a style whose lineage-body pages have no
// layout yet; %s is the style's name.
#define IDS_PREVIEW_STYLE_WITHOUT_LAYOUT 24500

// ---- Export to an exchange document ----------------------------------------
#define IDD_ZP_EXPORT               241
#define IDC_ZP_EXPORT_PATH          20
#define IDC_ZP_EXPORT_CHOOSE        2010
#define IDC_ZP_EXPORT_ORDER         2038
#define IDC_ZP_EXPORT_BY_GENERATION 2176
#define IDC_ZP_EXPORT_FATHER_LINKS  2177
// The choices of what to export run 2051, 2037, 2068, 2096, 2158, so a loop over them needs a
// table, not a counter. The last four are also the new-window, women, photo and regexp controls of
// the find ids.
#define IDC_ZP_EXPORT_VOLUMES       2051
#define IDC_ZP_EXPORT_PREFACES      2037
#define IDC_ZP_EXPORT_PHOTOS        2068
#define IDC_ZP_EXPORT_GRAVE_MAPS    2096
#define IDC_ZP_EXPORT_ORIGIN_CHARTS 2158
// The column list uses 2010 and 2011 for its all and none buttons, but here 2010 is already
// IDC_ZP_EXPORT_CHOOSE. Shared handling of such buttons must therefore take the ids as parameters.
#define IDC_ZP_EXPORT_CHECK_ALL     2276
#define IDC_ZP_EXPORT_CHECK_NONE    2277

// ---- The import window ------------------------------------------------------
#define IDD_IMPORT_FORM            129
#define IDS_IMPORT_FILE_MISSING    57423
#define IDS_IMPORT_OTHER_GENEALOGY 57709
#define IDC_IMPORT_FILE_LABEL      2077
#define IDC_IMPORT_SOURCE_TREE     2143
#define IDC_IMPORT_SOURCE_TEXT     20
#define IDC_IMPORT_CHOOSE_FILE     2076
#define IDC_IMPORT_EXPAND_OR_SAVE  2199
#define IDC_IMPORT_FIND            2196
#define IDC_IMPORT_EDIT            2083
// 3 equals the standard IDABORT. Enter and Esc in a dialog send 1 (IDOK) and 2 (IDCANCEL), so
// neither key triggers this command by default.
#define IDC_IMPORT_DELETE          3
#define IDC_IMPORT_GENERATION      2198
#define IDC_IMPORT_DETACH          2197
#define IDC_IMPORT_MOVE_UP         2110
#define IDC_IMPORT_MOVE_DOWN       2111
#define IDC_IMPORT_LEVEL_UP        2200
#define IDC_IMPORT_LEVEL_DOWN      2201
#define IDC_IMPORT_SAVE_MOVES      2243
#define IDC_IMPORT_MARK_ALL        2073
#define IDC_IMPORT_MARK_NONE       2031
#define IDC_IMPORT_START           2029
#define IDC_IMPORT_DONE_LABEL      2080
#define IDC_IMPORT_DONE_TREE       2145
// Source and done sides live in one form, so their trees (2143, 2145) and texts (20, 21) need
// different numbers; a notification's control id then tells which side it came from.
#define IDC_IMPORT_DONE_TEXT       21
// The source tree's images, 16 x 16: unmarked, marked, nested (magenta is transparent).
#define IDB_IMPORT_MARKS 298

// ---- New-genealogy wizard -------------------------------------------------
// Pages, in the order the wizard adds them: 10, 11, 12, 18, 17, 16, 13, 14, 15.
#define IDD_WIZARD_WELCOME      10
#define IDD_WIZARD_NAME         11
#define IDD_WIZARD_POEM         12
// Seventh page in spite of its number: the wizard goes 10, 11, 12, 18, 17, 16 and then comes here.
// The next page can't be found by adding one to the dialog id.
#define IDD_WIZARD_FOUNDER      13
#define IDD_WIZARD_FOUNDER_TEXT 14
#define IDD_WIZARD_DONE         15
#define IDD_WIZARD_LINEAGE      16
#define IDD_WIZARD_STYLE        17
#define IDD_WIZARD_WORK_MODE    18
// The number after this one, 187, is both a style preview and the dialog IDD_LAYOUT_SU; the
// resource type keeps them apart.
#define IDB_WIZARD_STYLE_ICONS  186
#define IDR_WIZARD_PAGE_PICTURE 247
#define IDB_WIZARD_SIDE         248
// Style previews ("GIF"): 187 欧式 ... as the style table names them.
#define IDC_WIZARD_FIELD0            20
#define IDC_WIZARD_FIELD1            21
#define IDC_WIZARD_FIELD2            22
#define IDC_WIZARD_FIELD3            23
// Field n has the number 20 + n, so field 6 is 26. No names exist for 24 and 25, so a loop from
// field 0 to field 7 must allow for controls that may not be there.
#define IDC_WIZARD_FIELD6            26
#define IDC_WIZARD_FIELD7            27
#define IDC_WIZARD_OLD_BOOK          2037
#define IDC_WIZARD_GENERATIONS       2038
#define IDC_WIZARD_PROFESSIONAL      2039
#define IDC_WIZARD_FAMILY_TREE       2040
#define IDC_WIZARD_STYLE_LIST        2051
#define IDC_WIZARD_CHART_GENERATIONS 2058
#define IDC_WIZARD_REQUIRED1         2071
#define IDC_WIZARD_REQUIRED2         2072
#define IDC_WIZARD_PREVIEW           2097
#define IDC_WIZARD_EXAMPLE1          2150
#define IDC_WIZARD_EXAMPLE2          2151
#define IDC_WIZARD_EXAMPLE3          2152
// The run breaks here: examples 1 to 3 are 2150 to 2152, but the fourth is 2228, not 2153. The
// later ones jump as well, so keep the ids in an array if they are handled together.
#define IDC_WIZARD_EXAMPLE4          2228
#define IDC_WIZARD_EXAMPLE5          2231
#define IDC_WIZARD_EXAMPLE6          2238
#define IDC_WIZARD_EXAMPLE7          2239
#define IDC_WIZARD_PICTURE           2270
// Not next to its two fellows: IDC_WIZARD_REQUIRED1 + 2 would give 2073, which is
// IDC_IMPORT_MARK_ALL.
#define IDC_WIZARD_REQUIRED3         2292
#define IDC_WIZARD_TITLE             2293

// The layout-settings sheet (command 40011): its first pages by page style.
#define IDD_LAYOUT_EUROPEAN       120
#define IDD_LAYOUT_HANGING        189
#define IDD_LAYOUT_MODERN         191
#define IDD_LAYOUT_MODERN_HANGING 192
// Their controls; 2037 and 2096 mean one thing on the plain pages and
// another on the modern ones.
#define IDC_LS_BORDER_STYLE            2174
#define IDC_LS_TOP_BAR_LABEL           2314
#define IDC_LS_TOP_BAR_TEXT            2161
#define IDC_LS_VOLUME_HEADING          2048
#define IDC_LS_GENERATION_EVERY_PAGE   2220
#define IDC_LS_POEM_IN_BOX             2050
#define IDC_LS_POEM_AFTER_BOX          2158
#define IDC_LS_BRANCH_INFO             2159
#define IDC_LS_LEADER_LABEL            2150
#define IDC_LS_LEADER                  2059
#define IDC_LS_NO_BRACKETS             2096
#define IDC_LS_AUTO_LINE_SPACING       2242
#define IDC_LS_EMPTY_LINEAGE_NEW_PAGE  2182
#define IDC_LS_NO_CARRY_CHILDLESS      2068
#define IDC_LS_NO_CONTINUATION_NUMBERS 2049
#define IDC_LS_CONTINUATION_WITHOUT_TI 2051
#define IDC_LS_ADOPTED_KIND            2178
#define IDC_LS_NO_LINEAGE_SEPARATOR    2180
#define IDC_LS_GENERATION_SEPARATOR    2038
#define IDC_LS_ANCESTOR_LIST           2040
// The three fields of the ancestor list are 22 for the start, 20 for the depth and 21 for the
// suffix, so stepping by one from this id does not reach the next field.
#define IDC_LS_ANCESTOR_FROM           22
#define IDC_LS_ANCESTOR_FROM_LABEL     2290
#define IDC_LS_ANCESTOR_DEPTH_LABEL    2152
#define IDC_LS_ANCESTOR_DEPTH          20
#define IDC_LS_ANCESTOR_DEPTH_UNIT     2228
#define IDC_LS_ANCESTOR_SUFFIX_LABEL   2231
#define IDC_LS_ANCESTOR_SUFFIX         21
#define IDC_LS_CHARS_PER_LINE          2186
#define IDC_LS_RELATION_PLACE          2175
#define IDC_LS_NAME_DISPLAY            2177
#define IDC_LS_NAME_FOLLOWS            2181
#define IDC_LS_ENTRY_SUNK              2176
#define IDC_LS_ENTRY_AROUND_NAME       2041
#define IDC_LS_BREAK_GROUP             2239
#define IDC_LS_PUNCTUATION             2219
#define IDC_LS_CHILDREN_BREAK_ANYWAY   2039
#define IDC_LS_CHILDREN_NO_BREAK       2222
#define IDC_LS_FIRST_CHILD_NO_BREAK    2236
#define IDC_LS_SON_NO_BREAK            2238
#define IDC_LS_DAUGHTER_NO_BREAK       2237
#define IDC_LS_NAMES_NO_BREAK          2241
#define IDC_LS_NAMES_SUNK              2243
#define IDC_LS_BREAK_AFTER_RELATION    2244
#define IDC_LS_HANGING_THICKNESS       2058
#define IDC_LS_HANGING_COLOUR          2060
// Same number as IDC_LS_NO_TOP_BAR_TITLE, as IDC_LS_NO_BRACKETS is the same as
// IDC_LS_NAME_WITH_TEXT. Code has to settle the page style before it reads 2037 or 2096, and two
// such names can't be case labels of one switch, because duplicate values do not compile.
#define IDC_LS_CHILDLESS_INDENT        2037
#define IDC_LS_LINE_ON_CIRCLE          2221
#define IDC_LS_FIRST_COLUMN_LINE       2224
#define IDC_LS_NO_TOP_BAR_TITLE        2037
#define IDC_LS_NAME_WITH_TEXT          2096
// The first page of the Su style (dialog 187): the same ids mean other
// things there.
#define IDD_LAYOUT_SU 187
// The first page of the book styles, a property list.
#define IDD_LAYOUT_BOOK_LIST           188
#define IDC_LS_SU_NOTE_BEFORE          2037
#define IDC_LS_SU_NOTE_AFTER           2096
#define IDC_LS_SU_FATHER_PLACE         2038
#define IDC_LS_SU_GENERATION_PLACE     2058
#define IDC_LS_SU_NAME_PLACE           2161
#define IDC_LS_SU_SEPARATOR_TO_TOP     2220
#define IDC_LS_SU_TOP_BAR_TITLE        2159
#define IDC_LS_SU_NO_HORIZONTAL_LINES  2177
#define IDC_LS_SU_AUTO_SENIORITY       2181
#define IDC_LS_SU_ORDER_BY_SENIORITY   2182
#define IDC_LS_SU_SENIORITY_FOR_FATHER 2224
#define IDC_LS_SU_WIVES_AS_ENTRIES     2236
#define IDC_LS_SU_HIDE_YOU_SHI         2180
// An easy pair to mix up: the ancestor list is 2068 here but 2040 on the other first pages. There
// 2068 is IDC_LS_NO_CARRY_CHILDLESS, and here 2040 is IDC_LS_SU_ONE_LINE, so the wrong name
// quietly reaches another control.
#define IDC_LS_SU_ANCESTOR_LIST        2068
#define IDC_LS_SU_UNIFORM_ANCESTORS    2158
#define IDC_LS_SU_PUNCTUATION          2176
#define IDC_LS_SU_FIXED_NAME_HEIGHT    2242
#define IDC_LS_SU_NAME_HEIGHT          2060
#define IDC_LS_SU_FIXED_COLUMNS        2241
#define IDC_LS_SU_TWO_LINES            2039
#define IDC_LS_SU_ONE_LINE             2040
#define IDC_LS_SU_ONE_LINE_DATES       2041
// On the other first pages 2237 is the daughter setting and the children setting is 2222, so
// shared code can't treat the two by one id.
#define IDC_LS_SU_CHILDREN_NO_BREAK    2237
#define IDC_LS_SU_DATES_FONT_LABEL     2216
#define IDC_LS_SU_DATES_FONT           1023
#define IDC_LS_SU_DATES_FONT_LINK      2093

// The contents page (目录) of the layout-settings sheet.
#define IDD_LAYOUT_CONTENTS           121
#define IDC_LS_CONTENTS_TITLE_FONT    1026
#define IDC_LS_CONTENTS_TEXT_FONT     1027
#define IDC_LS_QUICK_TITLE_FONT       1028
#define IDC_LS_CONTENTS_LINE_SPACING  1029
#define IDC_LS_CONTENTS_CHAR_SPACING  1030
#define IDC_LS_QUICK_TEXT_FONT        1031
// A link and its font control are paired by name, not by arithmetic: fonts 1026, 1027, 1028 and
// 1031 go with links 2087, 2088, 2084 and 2106. The click arrives as KM_LS_FONT_LINK, which is
// WM_APP + 100 and so lies in the range Windows leaves to applications.
#define IDC_LS_CONTENTS_TITLE_LINK    2087
#define IDC_LS_CONTENTS_TEXT_LINK     2088
#define IDC_LS_QUICK_TITLE_LINK       2084
#define IDC_LS_QUICK_TEXT_LINK        2106
#define IDC_LS_GRAVE_MAP_TITLE_ONLY   2159
#define IDC_LS_HORIZONTAL_CONTENTS    2096
#define IDC_LS_CONTENTS_LINE_LABEL    2228
#define IDC_LS_CONTENTS_CHAR_LABEL    2231
#define IDC_LS_CHAPTER_CHINESE        2176
#define IDC_LS_CONTENTS_NO_INDENT     2037
#define IDC_LS_CHAPTER_PREFIX         20
#define IDC_LS_CHAPTER_SUFFIX         21
#define IDC_LS_CONTENTS_EVEN_END      2181
#define IDC_LS_QUICK_FIRST_GENERATION 2038
#define IDC_LS_QUICK_NAME_ORDER       2058
#define IDC_LS_QUICK_BY_PINYIN        2042
#define IDC_LS_QUICK_BY_PAGE          2043
#define IDC_LS_HORIZONTAL_QUICK       2158
#define IDC_LS_QUICK_EVEN_END         2177
#define IDC_LS_QUICK_NO_SURNAME       2180
// The message a "更改..." link of a page sends it.
#define KM_LS_FONT_LINK           0x8064
#define IDS_LS_LINE_SPACING_RANGE 57705
#define IDS_LS_CHAR_SPACING_RANGE 57706

// The preface (谱序) and origin-chart (源流图) pages.
#define IDD_LAYOUT_PREFACE               142
#define IDD_LAYOUT_ORIGIN_CHART          300
#define IDC_LS_SPACING_LINE              2099
#define IDC_LS_SPACING_CHAR              2100
#define IDC_LS_PREFACE_TITLE_FONT        2101
#define IDC_LS_PREFACE_TITLE_LINK        2102
#define IDC_LS_PREFACE_TEXT_FONT         2103
#define IDC_LS_PREFACE_TEXT_LINK         2104
// The title and text fonts above have their link at the next number, but this one does not: 2106
// is the subtitle font, and the caption's link is 2108.
#define IDC_LS_GRAVE_CAPTION_FONT        2105
#define IDC_LS_PREFACE_SUBTITLE_FONT     2106
#define IDC_LS_PREFACE_SUBTITLE_LINK     2107
#define IDC_LS_GRAVE_CAPTION_LINK        2108
#define IDC_LS_PREFACE_GRID              2037
#define IDC_LS_PREFACE_CELLS             20
#define IDC_LS_PREFACE_GRID_GROUP        2150
#define IDC_LS_PREFACE_GRID_EACH         2151
#define IDC_LS_PREFACE_GRID_CELLS        2152
#define IDC_LS_PREFACE_GRID_NOTE         2228
#define IDC_LS_PREFACE_GRID_LINE         2231
#define IDC_LS_PREFACE_GRID_THICKNESS    2038
#define IDC_LS_GRAVE_MAP_GROUP           2210
#define IDC_LS_GRAVE_MAP_ARRANGEMENT     2287
#define IDC_LS_SEPARATE_CONTENTS_NUMBERS 2068
#define IDC_LS_PRINT_ORDER               2051
// Here 2010 and 2011 move an entry, while in the column list the same numbers check all or none.
// The name-order dialog moves its entries with 2110 and 2111 instead.
#define IDC_LS_PRINT_ORDER_UP            2010
#define IDC_LS_PRINT_ORDER_DOWN          2011
#define IDC_LS_ORIGIN_TITLE_FONT         2331
#define IDC_LS_ORIGIN_TITLE_LINK         2332
#define IDC_LS_ORIGIN_GENERATION_FONT    2333
#define IDC_LS_ORIGIN_GENERATION_LINK    2334
#define IDC_LS_ORIGIN_NAME_FONT          2335
#define IDC_LS_ORIGIN_NAME_LINK          2336
#define IDC_LS_ORIGIN_TEXT_FONT          2106
#define IDC_LS_ORIGIN_TEXT_LINK          2109
// On the preface page 2107 is the subtitle's link, while here it is a font control whose link is
// 2110. A handler for font links must know which of the two pages it serves.
#define IDC_LS_ORIGIN_CONTINUE_FONT      2107
#define IDC_LS_ORIGIN_CONTINUE_LINK      2110
#define IDC_LS_ORIGIN_CHARS_PER_LINE     2038
#define IDC_LS_ORIGIN_LINE_COLOUR        2060
// The preface grid's thickness is 2038, but on this page 2038 is the characters per line and the
// thickness is 2058.
#define IDC_LS_ORIGIN_LINE_THICKNESS     2058

// The property-list pages of the layout-settings sheet.
#define IDD_LAYOUT_ENTRY_LIST    122
#define IDD_LAYOUT_OTHER_LIST    240
#define IDD_LAYOUT_RUNNING_HEADS 230
#define IDD_LAYOUT_CHART_LIST    130
// The property-list pages share this one number, so the control id does not tell which page a
// notification came from; the parent window does.
#define IDC_LS_PROPERTY_LIST     2312

// The print order of the kinds of names, run from the 世表 page.
#define IDD_NAME_ORDER       293
#define IDC_NAME_ORDER_LIST  2051
// 2182 is IDC_LS_EMPTY_LINEAGE_NEW_PAGE on a first layout page and IDC_LS_SU_ORDER_BY_SENIORITY on
// the Su page. Look this button up in its own dialog, not in the sheet that opened it.
#define IDC_NAME_ORDER_RESET 2182
#define IDC_NAME_ORDER_UP    2110
#define IDC_NAME_ORDER_DOWN  2111
