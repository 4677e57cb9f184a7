#pragma once
// The framework's own message box: a modal dialog built in memory with Chinese
// button texts, more button sets than the system's, custom texts, a help
// button, a "don't ask again" check box whose answer is remembered, and two
// countdowns. Its caption is always the application title.
//
// Like every message box of the system it goes through the message-box seam
// (framework/KMessageSeam.h): while a responder is set, the responder answers
// instead of a person and no window is made. A responder may or the check-box
// bit of the flags into its answer to say the box was ticked.
#include "framework/KWin32.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Bits of AppMessageBoxEx beyond MessageBoxW's.
inline constexpr UINT kMbButtonSetMask = 0x0000000F;
inline constexpr UINT kMbIconMask = 0x000000F0;
inline constexpr UINT kMbDefaultMask = 0x00000F00;
inline constexpr UINT kMbSystemModal = 0x00001000;
inline constexpr UINT kMbHelp = 0x00004000;
inline constexpr UINT kMbForeground = 0x00010000;
inline constexpr UINT kMbTopmost = 0x00040000;
inline constexpr UINT kMbDontAskAgain = 0x01000000;     // "不再询问(&D)"
inline constexpr UINT kMbDontRemindAgain = 0x02000000;  // "不再提示(&T)"
inline constexpr UINT kMbDontShowAgain = 0x04000000;    // "不再显示(&S)"
inline constexpr UINT kMbCheckBoxMask = 0x07000000;
inline constexpr UINT kMbYesToAll = 0x08000000;
inline constexpr UINT kMbNoToAll = 0x10000000;
inline constexpr UINT kMbNoBeep = 0x40000000;
// Or-ed into the answer when the default button was pressed by its countdown.
inline constexpr int kMbPressedByCountdown = static_cast<int>(0x80000000u);

// Button ids beyond the system's.
enum KMessageBoxButton : int {
    kIdTryAgain = 10,
    kIdContinue = 11,
    kIdSkip = 14,
    kIdSkipAll = 15,
    kIdIgnoreAll = 16,
    kIdYesToAll = 19,
    kIdNoToAll = 20,
    kIdCustomFirst = 23,
    kIdHelp = 300
};
// Control ids inside the box.
enum KMessageBoxControl : int { kMbIconControl = 1000, kMbTextControl = 1001, kMbCheckBoxControl = 5555 };

struct KMessageBoxParams {
    uint32_t helpContextId = 0;
    uint32_t defaultCountdown = 0;         // seconds until the default button presses itself
    uint32_t enableCountdown = 0;          // seconds the buttons stay disabled
    uint32_t customIconId = 0;             // 0: the icon of the flags
    HMODULE iconModule = nullptr;          // null: the program
    const wchar_t* customTexts = nullptr;  // up to four button texts separated by line feeds
    uint32_t useAnswerCell = 0;            // the remembered answer lives in *answerCell, not the registry
    uint32_t* answerCell = nullptr;
};

// The id of the button pressed (check-box bits removed), with
// kMbPressedByCountdown when the countdown pressed it; 2 when the box could
// not be built; 0 when WM_QUIT ended it (the quit is posted again).
int AppMessageBoxEx(const wchar_t* text, UINT flags, const KMessageBoxParams* params = nullptr);

// The sum of the bytes after the eexec encipherment of Type 1 fonts.
uint32_t ChecksumBytes(const void* data, size_t length);
// The registry value name of a text's remembered answer ("%08d" of its checksum).
void RememberedAnswerName(const wchar_t* text, wchar_t (&name)[16]);

// For tests of the box itself: called with the box's window once it is up
// (the seam's responder, when set, answers before any window exists).
void SetMessageBoxDialogObserver(std::function<void(HWND box)> observer);
// Length of a countdown second; tests shorten it.
void SetMessageBoxSecond(UINT milliseconds);
