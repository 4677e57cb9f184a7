#pragma once
// Codes of what can be wrong in a person's genealogy text and its insertion.
// An operation that fails sets one code and returns a failed result; the
// caller shows the code's text afterwards. Codes marked warning are set while
// a parse goes on and may succeed.

enum ParseErrorCode : int {
    kParseOk = 0,
    kErrNoName = 1,
    kErrNoFather = 2,
    kErrHangEmpty = 3, kErrHangTwice = 4,                 // 4: warning
    kErrZiEmpty = 5, kErrZiTwice = 6,                     // even codes 4..22: warnings
    kErrYouZiEmpty = 7, kErrYouZiTwice = 8,
    kErrYiZiEmpty = 9, kErrYiZiTwice = 10,
    kErrMingEmpty = 11, kErrMingTwice = 12,
    kErrYouMingEmpty = 13, kErrYouMingTwice = 14,
    kErrYiMingEmpty = 15, kErrYiMingTwice = 16,
    kErrHaoEmpty = 17, kErrHaoTwice = 18,
    kErrYouHaoEmpty = 19, kErrYouHaoTwice = 20,
    kErrYiHaoEmpty = 21, kErrYiHaoTwice = 22,
    kErrNameKindEmpty = 23,
    kErrUnknownField = 24,
    kErrTooManySonClauses = 25,
    kErrTooManyDaughterClauses = 26,
    kErrDuplicateSiblings = 27,
    kErrSecondYangzi = 28,
    kErrSecondSizi = 29,
    kErrSecondYangnv = 30,
    kErrSecondSinv = 31,
    kErrChildCountMissing = 32,
    kErrChildSlashes = 33,
    kErrChildNameEmpty = 34,
    kErrHeirNameEmpty = 37,
    kErrHeirNameTooLong = 38,
    kErrHeirNotFound = 39,
    kErrNameLength = 40,
    kErrFatherNameLength = 41,
    kErrNameIsFather = 42,
    kErrMing1Long = 44, kErrMing2Long = 45, kErrMing3Long = 46,
    kErrZi1Long = 47, kErrZi2Long = 48, kErrZi3Long = 49,
    kErrHao1Long = 50, kErrHao2Long = 51, kErrHao3Long = 52,
    kErrSaveFailed = 53,
    kErrAlreadyStored = 54,
    kErrSecondAizi = 55,
    kErrSecondJizi = 56,
    kErrSecondAinv = 57,
    kErrSecondJinv = 58,
    kErrSecondZhuizi = 59,
    kErrPartialLineageBetween = 60,
    kErrNoOldLineage = 62,
    kErrOldLineageGeneration = 63,
    kErrSecondSisun = 64,
    kErrSecondTiaosun = 65,
    kErrPartialGeneration = 66,
    kErrSecondYizi = 67,
    kErrSecondMizi = 68,
    kErrChildNotListed = 69,
};

// The message of a code; null for 0, 35, 36, 43, 61 and any code outside 1..69.
const wchar_t* ParseErrorText(int code);
