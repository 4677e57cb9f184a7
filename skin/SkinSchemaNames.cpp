/*
 * Translates the words of a theme scheme into numbers: classes, parts, states, properties and the
 * words of enum values. Most numbers are not written down but follow from a word's place in its
 * list, so the order of the tables is part of their meaning. The lookups share IndexOf and
 * SkinNamesEqual, so case is treated alike throughout and 0 means unknown, except for enum words,
 * which count from 0 and use -1. A part is searched within its class, a state under the name of
 * its part or, without a part, of its class. The tables are constant and the functions keep no
 * state between calls.
 */
#include "skin/SkinSchemaNames.h"

#include <initializer_list>

namespace {

using Names = std::initializer_list<const wchar_t*>;

// Folds only a to z, independent of the locale; other letters have to match exactly.
wchar_t Upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// The position (from 1) of name in the list, 0 when absent.
int IndexOf(Names names, const wchar_t* name) {
    // Counting from 1 leaves 0 free for "absent", which callers test as false.
    int index = 1;
    for (const wchar_t* n : names) {
        // The first match wins, so a word repeated in one list would never yield its later
        // position. A null name matches nothing and ends in 0.
        if (SkinNamesEqual(n, name)) return index;
        ++index;
    }
    return 0;
}

// The place in this list is the class id: Globals is 1, WINDOW 6, BUTTON 7 and MENUBAND 30. Insert
// nothing in the middle, since the later ids would shift and the constants the schema uses for
// Globals and Documentation have to agree with these places. SkinPropertyKey adds the part times
// 64 to the id, so ids have to stay below 64 to keep keys distinct.
const Names kClasses = {L"Globals",    L"Documentation", L"SysMetrics", L"ListBox",    L"Dialog",      L"WINDOW",
                        L"BUTTON",     L"REBAR",         L"TOOLBAR",    L"STATUS",     L"MENU",        L"LISTVIEW",
                        L"HEADER",     L"PROGRESS",      L"TAB",        L"TRACKBAR",   L"TOOLTIP",     L"TREEVIEW",
                        L"SPIN",       L"PAGE",          L"SCROLLBAR",  L"EDIT",       L"COMBOBOX",    L"CLOCK",
                        L"TRAYNOTIFY", L"TASKBAR",       L"TASKBAND",   L"STARTPANEL", L"EXPLORERBAR", L"MENUBAND"};

// The parts of one class; a part's number is its place in the list, starting again at 1 for each
// class.
struct PartList {
    const wchar_t* className;
    Names parts;
};

// Shared by SPIN and PAGE. Copying an initializer_list copies only a reference to its words, so a
// shared list needs static storage like this one.
const Names kSpinParts = {L"UP", L"DOWN", L"UPHORZ", L"DOWNHORZ"};

// Part numbers have meaning only together with their class: WINDOW.CLOSEBUTTON is 18, while part 1
// is CAPTION in WINDOW and PUSHBUTTON in BUTTON. New parts belong at the end of their list so that
// existing numbers stay. The longest list has 37 entries; from 64 on, a part would run into the
// state bits of the property key. A class without an entry here, such as Globals, has no parts,
// and a section naming one is ignored.
const PartList kParts[] = {
    {L"WINDOW",
     {L"CAPTION",
      L"SMALLCAPTION",
      L"MINCAPTION",
      L"SMALLMINCAPTION",
      L"MAXCAPTION",
      L"SMALLMAXCAPTION",
      L"FRAMELEFT",
      L"FRAMERIGHT",
      L"FRAMEBOTTOM",
      L"SMALLFRAMELEFT",
      L"SMALLFRAMERIGHT",
      L"SMALLFRAMEBOTTOM",
      L"SYSBUTTON",
      L"MDISYSBUTTON",
      L"MINBUTTON",
      L"MDIMINBUTTON",
      L"MAXBUTTON",
      L"CLOSEBUTTON",
      L"SMALLCLOSEBUTTON",
      L"MDICLOSEBUTTON",
      L"RESTOREBUTTON",
      L"MDIRESTOREBUTTON",
      L"HELPBUTTON",
      L"MDIHELPBUTTON",
      L"HORZSCROLL",
      L"HORZTHUMB",
      L"VERTSCROLL",
      L"VERTTHUMB",
      L"DIALOG",
      L"CAPTIONSIZINGTEMPLATE",
      L"SMALLCAPTIONSIZINGTEMPLATE",
      L"FRAMELEFTSIZINGTEMPLATE",
      L"SMALLFRAMELEFTSIZINGTEMPLATE",
      L"FRAMERIGHTSIZINGTEMPLATE",
      L"SMALLFRAMERIGHTSIZINGTEMPLATE",
      L"FRAMEBOTTOMSIZINGTEMPLATE",
      L"SMALLFRAMEBOTTOMSIZINGTEMPLATE"}},
    {L"BUTTON", {L"PUSHBUTTON", L"RADIOBUTTON", L"CHECKBOX", L"GROUPBOX", L"USERBUTTON"}},
    {L"REBAR", {L"GRIPPER", L"GRIPPERVERT", L"BAND", L"CHEVRON", L"CHEVRONVERT"}},
    {L"TOOLBAR",
     {L"BUTTON", L"DROPDOWNBUTTON", L"SPLITBUTTON", L"SPLITBUTTONDROPDOWN", L"SEPARATOR", L"SEPARATORVERT"}},
    {L"STATUS", {L"PANE", L"GRIPPERPANE", L"GRIPPER"}},
    {L"MENU", {L"MENUITEM",     L"MENUDROPDOWN",         L"MENUBARITEM",    L"MENUBARDROPDOWN", L"CHEVRON",
               L"SEPARATOR",    L"BARBACKGROUND",        L"BARITEM",        L"POPUPBACKGROUND", L"POPUPBORDERS",
               L"POPUPCHECK",   L"POPUPCHECKBACKGROUND", L"POPUPGUTTER",    L"POPUPITEM",       L"POPUPSEPARATOR",
               L"POPUPSUBMENU", L"SYSTEMCLOSE",          L"SYSTEMMAXIMIZE", L"SYSTEMMINIMIZE",  L"SYSTEMRESTORE"}},
    {L"LISTVIEW", {L"LISTITEM", L"LISTGROUP", L"LISTDETAIL", L"LISTSORTEDDETAIL", L"EMPTYTEXT"}},
    {L"HEADER", {L"HEADERITEM", L"HEADERITEMLEFT", L"HEADERITEMRIGHT", L"HEADERSORTARROW"}},
    {L"PROGRESS", {L"BAR", L"BARVERT", L"CHUNK", L"CHUNKVERT"}},
    {L"TAB",
     {L"TABITEM", L"TABITEMLEFTEDGE", L"TABITEMRIGHTEDGE", L"TABITEMBOTHEDGE", L"TOPTABITEM", L"TOPTABITEMLEFTEDGE",
      L"TOPTABITEMRIGHTEDGE", L"TOPTABITEMBOTHEDGE", L"PANE", L"BODY"}},
    {L"TRACKBAR",
     {L"TRACK", L"TRACKVERT", L"THUMB", L"THUMBBOTTOM", L"THUMBTOP", L"THUMBVERT", L"THUMBLEFT", L"THUMBRIGHT", L"TICS",
      L"TICSVERT"}},
    {L"TOOLTIP", {L"STANDARD", L"STANDARDTITLE", L"BALLOON", L"BALLOONTITLE", L"CLOSE"}},
    {L"TREEVIEW", {L"TREEITEM", L"GLYPH", L"BRANCH"}},
    {L"SPIN", kSpinParts},
    {L"PAGE", kSpinParts},
    {L"SCROLLBAR",
     {L"ARROWBTN", L"THUMBBTNHORZ", L"THUMBBTNVERT", L"LOWERTRACKHORZ", L"UPPERTRACKHORZ", L"LOWERTRACKVERT",
      L"UPPERTRACKVERT", L"GRIPPERHORZ", L"GRIPPERVERT", L"SIZEBOX"}},
    {L"EDIT", {L"EDITTEXT", L"CARET"}},
    {L"COMBOBOX", {L"DROPDOWNBUTTON"}},
    {L"CLOCK", {L"TIME"}},
    {L"TRAYNOTIFY", {L"BACKGROUND", L"ANIMBACKGROUND"}},
    {L"TASKBAR",
     {L"BACKGROUNDBOTTOM", L"BACKGROUNDRIGHT", L"BACKGROUNDTOP", L"BACKGROUNDLEFT", L"SIZINGBARBOTTOM",
      L"SIZINGBARRIGHT", L"SIZINGBARTOP", L"SIZINGBARLEFT"}},
    {L"TASKBAND", {L"GROUPCOUNT", L"FLASHBUTTON", L"FLASHBUTTONGROUPMENU"}},
    {L"STARTPANEL",
     {L"USERPANE", L"MOREPROGRAMS", L"MOREPROGRAMSARROW", L"PROGLIST", L"PROGLISTSEPARATOR", L"PLACESLIST",
      L"PLACESLISTSEPARATOR", L"LOGOFF", L"LOGOFFBUTTONS", L"USERPICTURE", L"PREVIEW"}},
    {L"EXPLORERBAR",
     {L"HEADERBACKGROUND", L"HEADERCLOSE", L"HEADERPIN", L"IEBARMENU", L"NORMALGROUPBACKGROUND", L"NORMALGROUPCOLLAPSE",
      L"NORMALGROUPEXPAND", L"NORMALGROUPHEAD", L"SPECIALGROUPBACKGROUND", L"SPECIALGROUPCOLLAPSE",
      L"SPECIALGROUPEXPAND", L"SPECIALGROUPHEAD"}},
    {L"MENUBAND", {L"NEWAPPBUTTON", L"SEPERATOR"}},
};

// One set of states with the names it applies to. The class of a part is not recorded, so parts of
// the same name in different classes share their states, as CHEVRON does in REBAR and MENU.
struct StateList {
    Names owners;  // the part (or class) names that share these states
    Names states;
};

// Differs from the pressed lists in its third word: here state 3 is written PUSHED, and PRESSED
// would not be found.
const Names kFourStates = {L"NORMAL", L"HOT", L"PUSHED", L"DISABLED"};
const Names kPressedThree = {L"NORMAL", L"HOT", L"PRESSED"};
// The order differs from the THUMB list below: DISABLED is 4 and FOCUSED 5 here, the other way
// round there. A state number can therefore be read only with its part in mind.
const Names kTabStates = {L"NORMAL", L"HOT", L"SELECTED", L"DISABLED", L"FOCUSED"};

// The first entry whose owners hold the name is used, so a name should stand in one entry only; a
// second one would never be reached. The state's number is its place among the states, as in
// CHECKBOX, where MIXEDNORMAL is 9. State 0 is left for sections without a state. A part or class
// that no entry owns accepts no state at all.
const StateList kStates[] = {
    {{L"FRAME"}, {L"ACTIVE", L"INACTIVE"}},
    {{L"CAPTION", L"MAXCAPTION", L"MINCAPTION"}, {L"ACTIVE", L"INACTIVE", L"DISABLED"}},
    {{L"HORZSCROLL", L"HORZTHUMB", L"VERTSCROLL", L"VERTTHUMB", L"SYSBUTTON", L"MINBUTTON", L"MAXBUTTON",
      L"RESTOREBUTTON", L"HELPBUTTON", L"CLOSEBUTTON"},
     kFourStates},
    {{L"PUSHBUTTON"}, {L"NORMAL", L"HOT", L"PRESSED", L"DISABLED", L"DEFAULTED"}},
    {{L"RADIOBUTTON"},
     {L"UNCHECKEDNORMAL", L"UNCHECKEDHOT", L"UNCHECKEDPRESSED", L"UNCHECKEDDISABLED", L"CHECKEDNORMAL", L"CHECKEDHOT",
      L"CHECKEDPRESSED", L"CHECKEDDISABLED"}},
    {{L"CHECKBOX"},
     {L"UNCHECKEDNORMAL", L"UNCHECKEDHOT", L"UNCHECKEDPRESSED", L"UNCHECKEDDISABLED", L"CHECKEDNORMAL", L"CHECKEDHOT",
      L"CHECKEDPRESSED", L"CHECKEDDISABLED", L"MIXEDNORMAL", L"MIXEDHOT", L"MIXEDPRESSED", L"MIXEDDISABLED"}},
    {{L"GROUPBOX"}, {L"NORMAL", L"DISABLED"}},
    {{L"CHEVRON", L"HEADERITEM", L"HEADERITEMLEFT", L"HEADERITEMRIGHT", L"CLOSE", L"MOREPROGRAMSARROW",
      L"LOGOFFBUTTONS", L"HEADERCLOSE", L"IEBARMENU", L"NORMALGROUPCOLLAPSE", L"NORMALGROUPEXPAND",
      L"SPECIALGROUPCOLLAPSE", L"SPECIALGROUPEXPAND"},
     kPressedThree},
    {{L"TOOLBAR", L"MENUBAND"}, {L"NORMAL", L"HOT", L"PRESSED", L"DISABLED", L"CHECKED", L"HOTCHECKED"}},
    {{L"MENU"}, {L"NORMAL", L"SELECTED", L"DEMOTED"}},
    {{L"BARBACKGROUND"}, {L"ACTIVE", L"INACTIVE"}},
    {{L"POPUPCHECK"}, {L"CHECKMARKNORMAL", L"CHECKMARKDISABLED", L"BULLETNORMAL", L"BULLETDISABLED"}},
    {{L"POPUPCHECKBACKGROUND"}, {L"DISABLED", L"NORMAL", L"BITMAP"}},
    {{L"POPUPITEM"}, {L"NORMAL", L"HOT", L"DISABLED", L"DISABLEDHOT"}},
    {{L"POPUPSUBMENU"}, {L"NORMAL", L"DISABLED"}},
    {{L"LISTITEM", L"TREEITEM"}, {L"NORMAL", L"HOT", L"SELECTED", L"DISABLED", L"SELECTEDNOTFOCUS"}},
    {{L"HEADERSORTARROW"}, {L"SORTEDUP", L"SORTEDDOWN"}},
    {{L"TABITEM", L"TABITEMLEFTEDGE", L"TABITEMRIGHTEDGE", L"TABITEMBOTHEDGES", L"TOPTABITEM", L"TOPTABITEMLEFTEDGE",
      L"TOPTABITEMRIGHTEDGE", L"TOPTABITEMBOTHEDGES"},
     kTabStates},
    {{L"TRACKBAR", L"TRACK", L"TRACKVERT", L"TICS", L"TICSVERT", L"CLOCK"}, {L"NORMAL"}},
    {{L"THUMB", L"THUMBBOTTOM", L"THUMBTOP", L"THUMBVERT", L"THUMBLEFT", L"THUMBRIGHT"},
     {L"NORMAL", L"HOT", L"PRESSED", L"FOCUSED", L"DISABLED"}},
    {{L"STANDARD", L"BALLOON"}, {L"NORMAL", L"LINK"}},
    {{L"GLYPH"}, {L"CLOSED", L"OPENED"}},
    {{L"UP", L"DOWN", L"UPHORZ", L"DOWNHORZ"}, {L"NORMAL", L"HOT", L"PRESSED", L"DISABLED"}},
    {{L"ARROWBTN"},
     {L"UPNORMAL", L"UPHOT", L"UPPRESSED", L"UPDISABLED", L"DOWNNORMAL", L"DOWNHOT", L"DOWNPRESSED", L"DOWNDISABLED",
      L"LEFTNORMAL", L"LEFTHOT", L"LEFTPRESSED", L"LEFTDISABLED", L"RIGHTNORMAL", L"RIGHTHOT", L"RIGHTPRESSED",
      L"RIGHTDISABLED"}},
    {{L"SCROLLBAR"}, {L"NORMAL", L"HOT", L"PRESSED", L"DISABLED", L"ACTIVE"}},
    {{L"SIZEBOX"}, {L"RIGHTALIGN", L"LEFTALIGN"}},
    {{L"EDITTEXT"}, {L"NORMAL", L"HOT", L"SELECTED", L"DISABLED", L"FOCUSED", L"READONLY", L"ASSIST"}},
    {{L"COMBOBOX"}, {L"NORMAL", L"HOT", L"PRESSED", L"DISABLED"}},
    {{L"HEADERPIN"}, {L"NORMAL", L"HOT", L"PRESSED", L"SELECTEDNORMAL", L"SELECTEDHOT", L"SELECTEDPRESSED"}},
};

// A block of consecutive property numbers that share one value kind, so a change of kind needs a
// new run even where the numbers go on, as from 402 to 403.
struct PropertyRun {
    int first;  // the number of the first name; the others follow one by one
    SkinValueKind kind;
    Names names;
};

using K = SkinValueKind;

// A name's number is the run's first number plus its place counted from 0: TEXTCOLOR is third in
// the run at 3801 and gets 3803, ALPHALEVEL second at 2401 and gets 2402. Inserting a name shifts
// those after it, and a run must not grow into the next one. Numbers have to stay below 16384, the
// room SkinPropertyKey leaves for them. The kind decides how MakeSkinValue reads the text; INTLIST
// is known by number, but its kind is not stored.
const PropertyRun kProperties[] = {
    {201, K::Text, {L"STRING"}},
    {202, K::Int, {L"INT"}},
    {203, K::Bool, {L"BOOL"}},
    {204, K::Color, {L"COLOR"}},
    {205, K::Margins, {L"MARGINS"}},
    {206, K::Text, {L"FILENAME"}},
    {207, K::Int, {L"SIZE"}},
    {208, K::Position, {L"POSITION"}},
    {209, K::Margins, {L"RECT"}},
    {210, K::Font, {L"FONT"}},
    {211, K::IntList, {L"INTLIST"}},
    {401, K::Text, {L"COLORSCHEMES", L"SIZES"}},
    {403, K::Int, {L"CHARSET"}},
    {601,
     K::Text,
     {L"DISPLAYNAME", L"TOOLTIP", L"COMPANY", L"AUTHOR", L"COPYRIGHT", L"URL", L"VERSION", L"DESCRIPTION"}},
    {801, K::Font, {L"CAPTIONFONT", L"SMALLCAPTIONFONT", L"MENUFONT", L"STATUSFONT", L"MSGBOXFONT", L"ICONTITLEFONT"}},
    {1001, K::Bool, {L"FLATMENUS"}},
    {1201,
     K::Int,
     {L"SIZINGBORDERWIDTH", L"SCROLLBARWIDTH", L"SCROLLBARHEIGHT", L"CAPTIONBARWIDTH", L"CAPTIONBARHEIGHT",
      L"SMCAPTIONBARWIDTH", L"SMCAPTIONBARHEIGHT", L"MENUBARWIDTH", L"MENUBARHEIGHT"}},
    {1301, K::Int, {L"MINCOLORDEPTH"}},
    {1401, K::Text, {L"CSSNAME", L"XMLNAME"}},
    {1601,
     K::Color,
     {L"SCROLLBAR",
      L"BACKGROUND",
      L"ACTIVECAPTION",
      L"INACTIVECAPTION",
      L"MENU",
      L"WINDOW",
      L"WINDOWFRAME",
      L"MENUTEXT",
      L"WINDOWTEXT",
      L"CAPTIONTEXT",
      L"ACTIVEBORDER",
      L"INACTIVEBORDER",
      L"APPWORKSPACE",
      L"HIGHLIGHT",
      L"HIGHLIGHTTEXT",
      L"BTNFACE",
      L"BTNSHADOW",
      L"GRAYTEXT",
      L"BTNTEXT",
      L"INACTIVECAPTIONTEXT",
      L"BTNHIGHLIGHT",
      L"DKSHADOW3D",
      L"LIGHT3D",
      L"INFOTEXT",
      L"INFOBK",
      L"BUTTONALTERNATEFACE",
      L"HOTTRACKING",
      L"GRADIENTACTIVECAPTION",
      L"GRADIENTINACTIVECAPTION",
      L"MENUHILIGHT",
      L"MENUBAR"}},
    {1801,
     K::Int,
     {L"FROMHUE1", L"FROMHUE2", L"FROMHUE3", L"FROMHUE4", L"FROMHUE5", L"TOHUE1", L"TOHUE2", L"TOHUE3", L"TOHUE4",
      L"TOHUE5"}},
    {2001,
     K::Color,
     {L"FROMCOLOR1", L"FROMCOLOR2", L"FROMCOLOR3", L"FROMCOLOR4", L"FROMCOLOR5", L"TOCOLOR1", L"TOCOLOR2", L"TOCOLOR3",
      L"TOCOLOR4", L"TOCOLOR5"}},
    {2201,
     K::Bool,
     {L"TRANSPARENT", L"AUTOSIZE", L"BORDERONLY", L"COMPOSITED", L"BGFILL", L"GLYPHTRANSPARENT", L"GLYPHONLY",
      L"ALWAYSSHOWSIZINGBAR", L"MIRRORIMAGE", L"UNIFORMSIZING", L"INTEGRALSIZING", L"SOURCEGROW", L"SOURCESHRINK"}},
    {2401,
     K::Int,
     {L"IMAGECOUNT",
      L"ALPHALEVEL",
      L"BORDERSIZE",
      L"ROUNDCORNERWIDTH",
      L"ROUNDCORNERHEIGHT",
      L"GRADIENTRATIO1",
      L"GRADIENTRATIO2",
      L"GRADIENTRATIO3",
      L"GRADIENTRATIO4",
      L"GRADIENTRATIO5",
      L"PROGRESSCHUNKSIZE",
      L"PROGRESSSPACESIZE",
      L"SATURATION",
      L"TEXTBORDERSIZE",
      L"ALPHATHRESHOLD",
      L"WIDTH",
      L"HEIGHT",
      L"GLYPHINDEX",
      L"TRUESIZESTRETCHMARK",
      L"MINDPI1",
      L"MINDPI2",
      L"MINDPI3",
      L"MINDPI4",
      L"MINDPI5"}},
    {2601, K::Font, {L"GLYPHFONT"}},
    {3001,
     K::Text,
     {L"IMAGEFILE", L"IMAGEFILE1", L"IMAGEFILE2", L"IMAGEFILE3", L"IMAGEFILE4", L"IMAGEFILE5", L"STOCKIMAGEFILE",
      L"GLYPHIMAGEFILE"}},
    {3201, K::Text, {L"TEXT"}},
    {3401,
     K::Position,
     {L"OFFSET", L"TEXTSHADOWOFFSET", L"MINSIZE", L"MINSIZE1", L"MINSIZE2", L"MINSIZE3", L"MINSIZE4", L"MINSIZE5",
      L"NORMALSIZE"}},
    {3601, K::Margins, {L"SIZINGMARGINS", L"CONTENTMARGINS", L"CAPTIONMARGINS"}},
    {3801, K::Color, {L"BORDERCOLOR",        L"FILLCOLOR",       L"TEXTCOLOR",         L"EDGELIGHTCOLOR",
                      L"EDGEHIGHLIGHTCOLOR", L"EDGESHADOWCOLOR", L"EDGEDKSHADOWCOLOR", L"EDGEFILLCOLOR",
                      L"TRANSPARENTCOLOR",   L"GRADIENTCOLOR1",  L"GRADIENTCOLOR2",    L"GRADIENTCOLOR3",
                      L"GRADIENTCOLOR4",     L"GRADIENTCOLOR5",  L"SHADOWCOLOR",       L"GLOWCOLOR",
                      L"TEXTBORDERCOLOR",    L"TEXTSHADOWCOLOR", L"GLYPHTEXTCOLOR",    L"GLYPHTRANSPARENTCOLOR",
                      L"FILLCOLORHINT",      L"BORDERCOLORHINT", L"ACCENTCOLORHINT"}},
    {4001,
     K::Enum,
     {L"BGTYPE", L"BORDERTYPE", L"FILLTYPE", L"SIZINGTYPE", L"HALIGN", L"CONTENTALIGNMENT", L"VALIGN", L"OFFSETTYPE",
      L"ICONEFFECT", L"TEXTSHADOWTYPE", L"IMAGELAYOUT", L"GLYPHTYPE", L"IMAGESELECTTYPE", L"GLYPHFONTSIZINGTYPE",
      L"TRUESIZESCALINGTYPE"}},
    {5001, K::Bool, {L"USERPICTURE"}},
    {5002, K::Margins, {L"DEFAULTPANESIZE"}},
    {5003, K::Color, {L"BLENDCOLOR"}},
};

// The words allowed for one or more properties. A property of kind Enum needs an entry here, or
// each of its values is stored as -1.
struct EnumList {
    Names properties;
    Names words;  // numbered from 0
};

const Names kSelectWords = {L"NONE", L"SIZE", L"DPI"};
// Serves HALIGN and CONTENTALIGNMENT; VALIGN has its own words but also puts CENTER at 1.
const Names kAlignWords = {L"LEFT", L"CENTER", L"RIGHT"};

// The same word can have different numbers under different properties: NONE is 2 for BGTYPE but 0
// for ICONEFFECT. That is why the lookup needs the property name as well as the word.
const EnumList kEnums[] = {
    {{L"BGTYPE"}, {L"IMAGEFILE", L"BORDERFILL", L"NONE"}},
    {{L"IMAGELAYOUT"}, {L"VERTICAL", L"HORIZONTAL"}},
    {{L"BORDERTYPE"}, {L"RECT", L"ROUNDRECT", L"ELLIPSE"}},
    {{L"FILLTYPE"}, {L"SOLID", L"VERTGRADIENT", L"HORZGRADIENT", L"RADIALGRADIENT", L"TILEIMAGE"}},
    {{L"SIZINGTYPE"}, {L"TRUESIZE", L"STRETCH", L"TILE"}},
    {{L"HALIGN", L"CONTENTALIGNMENT"}, kAlignWords},
    {{L"VALIGN"}, {L"TOP", L"CENTER", L"BOTTOM"}},
    {{L"OFFSETTYPE"},
     {L"TOPLEFT", L"TOPRIGHT", L"TOPMIDDLE", L"BOTTOMLEFT", L"BOTTOMRIGHT", L"BOTTOMMIDDLE", L"MIDDLELEFT",
      L"MIDDLERIGHT", L"LEFTOFCAPTION", L"RIGHTOFCAPTION", L"LEFTOFLASTBUTTON", L"RIGHTOFLASTBUTTON",
      L"ABOVELASTBUTTON", L"BELOWLASTBUTTON"}},
    {{L"ICONEFFECT"}, {L"NONE", L"GLOW", L"SHADOW", L"PULSE", L"ALPHA"}},
    {{L"TEXTSHADOWTYPE"}, {L"NONE", L"SINGLE", L"CONTINUOUS"}},
    {{L"GLYPHTYPE"}, {L"NONE", L"IMAGEGLYPH", L"FONTGLYPH"}},
    {{L"IMAGESELECTTYPE", L"TRUESIZESCALINGTYPE", L"GLYPHFONTSIZINGTYPE"}, kSelectWords},
};

}  // namespace

// Null equals nothing, not even another null, while two empty names are equal.
bool SkinNamesEqual(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    // The loop ends when either name does; the two units are equal only if both ended, so "MENU"
    // does not match "MENUBAND".
    return *a == *b;
}

// Gives 1 to 30, or 0 for a null or unknown name.
int LookupClassId(const wchar_t* name) { return name ? IndexOf(kClasses, name) : 0; }

// The first entry of the class settles the answer; its list is not combined with any other. An
// unknown class and an unknown part both give 0.
int LookupPartId(const wchar_t* className, const wchar_t* partName) {
    if (!className || !partName) return 0;
    for (const PartList& list : kParts)
        if (SkinNamesEqual(list.className, className)) return IndexOf(list.parts, partName);
    return 0;
}

// The caller passes the part name when the section has one, else the class name: "[TOOLBAR(HOT)]"
// searches under TOOLBAR and gives 2.
int LookupStateId(const wchar_t* partOrClassName, const wchar_t* stateName) {
    if (!partOrClassName || !stateName) return 0;
    // The owner list only selects the entry; its position there has no influence on the number
    // returned.
    for (const StateList& list : kStates)
        if (IndexOf(list.owners, partOrClassName)) return IndexOf(list.states, stateName);
    return 0;
}

int LookupPropertyId(const wchar_t* name, SkinValueKind* kind) {
    // Set before any return, so the kind is None whenever the result is 0. The caller may pass
    // null when it needs just the number.
    if (kind) *kind = SkinValueKind::None;
    if (!name) return 0;
    for (const PropertyRun& run : kProperties) {
        const int index = IndexOf(run.names, name);
        if (index) {
            if (kind) *kind = run.kind;
            // IndexOf counts from 1, hence the - 1: BTNFACE is the 16th name of the run at 1601,
            // so 1601 + 16 - 1 = 1616.
            return run.first + index - 1;
        }
    }
    return 0;
}

// Counts from 0, so 0 is a valid answer and failure is -1. "CENTER" for HALIGN is at place 2 and
// gives 1.
int LookupEnumValue(const wchar_t* propertyName, const wchar_t* word) {
    if (!propertyName || !word) return -1;
    // An absent word makes IndexOf return 0 and so becomes -1, the same result as for a property
    // without an entry.
    for (const EnumList& list : kEnums)
        if (IndexOf(list.properties, propertyName)) return IndexOf(list.words, word) - 1;
    return -1;
}
