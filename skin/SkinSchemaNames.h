#pragma once
// The names of the theme's classes, parts, states, properties and enumeration
// words, and their numbers (the engine's own numbering of classes; parts,
// states and properties as the visual-styles schema numbers them). Every
// lookup ignores case; a name not found gives 0 (-1 for an enumeration word).

// The kinds of a stored value.
enum class SkinValueKind : int {
    None = 0,
    Text = 1,
    Int = 2,
    Bool = 3,
    Color = 4,
    Margins = 5,
    Font = 6,
    IntList = 7,
    Enum = 8,
    Position = 9,
};

// Class numbers the engine uses by name.
enum SkinClassId : int {
    kSkinClassGlobals = 1,
    kSkinClassDocumentation = 2,
    kSkinClassSysMetrics = 3,
    kSkinClassWindow = 6,
};

// Property numbers the engine reads by name.
enum SkinPropertyId : int {
    kSkinPropAlphaLevel = 2402,
    kSkinPropImageCount = 2401,
    kSkinPropImageFile = 3001,
    kSkinPropStockImageFile = 3007,
    kSkinPropGlyphImageFile = 3008,
    kSkinPropSizingMargins = 3601,
    kSkinPropImageLayout = 4011,
    kSkinPropFirstSysColor = 1601,
    kSkinPropLastSysColor = 1631,
    kSkinPropCaptionFont = 801,
    kSkinPropSmallCaptionFont = 802,
    kSkinPropMenuFont = 803,
    kSkinPropStatusFont = 804,
    kSkinPropMsgBoxFont = 805,
    kSkinPropIconTitleFont = 806,
    kSkinPropScrollbarWidth = 1202,
    kSkinPropScrollbarHeight = 1203,
    kSkinPropCaptionBarHeight = 1205,
    kSkinPropSmCaptionBarHeight = 1207,
};

int LookupClassId(const wchar_t* name);
int LookupPartId(const wchar_t* className, const wchar_t* partName);
int LookupStateId(const wchar_t* partOrClassName, const wchar_t* stateName);
int LookupPropertyId(const wchar_t* name, SkinValueKind* kind);
int LookupEnumValue(const wchar_t* propertyName, const wchar_t* word);

// True when the two names are equal without regard to (ASCII) case.
bool SkinNamesEqual(const wchar_t* a, const wchar_t* b);
