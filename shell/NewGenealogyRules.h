#pragma once
// The checks and small derivations of the new-genealogy wizard that do not
// need a window: what a genealogy may be called (it becomes the file name
// "ZPDATA\<name>.ZPD"), the surname a name suggests, the generation poem
// aligned to the founder, and the table of page styles the wizard offers.
#include <cstdint>
#include <string>
#include <string_view>

enum class GenealogyNameCheck {
    Ok,
    BadLength,     // 2 to 10 characters
    NotAFileName,  // not one valid file-name component
};

// The name must have 2 to 10 characters and be usable as one file-name
// component: none of \ / : * ? " < > |, no control character, no leading or
// trailing dot or blank (ASCII or ideographic), and not a device name (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, alone or before a dot).
GenealogyNameCheck CheckGenealogyName(std::wstring_view name);

// The balloon text of a failed check ("" for Ok).
const wchar_t* GenealogyNameMessage(GenealogyNameCheck check);

// The one character before the first "氏" ("陈氏宗谱" -> "陈"), else empty.
std::wstring SurnameFromGenealogyName(std::wstring_view name);

// The text with ideographic spaces (U+3000) trimmed at both ends.
std::wstring TrimIdeographicSpaces(std::wstring_view text);

// The stored poem starts at the founder's generation. poemFirstGeneration 0
// means not given. Fails (false) when the poem would start before the
// founder; otherwise the poem gets one U+3000 per generation between them.
bool AlignPoemToFounder(std::wstring& poem, int poemFirstGeneration, int founderGeneration);

// The page styles in the wizard's list order.
struct WizardStyle {
    const wchar_t* name;
    int code;
    int pictureId;                     // "GIF" resource of the preview
    int iconIndex;                     // in the style list's image list
    bool offersGenerationsPerLineage;  // combo 2038 (every style but 苏式)
    bool offersUnlimited;              // " 不限" (书籍式, 书籍分栏式)
};
inline constexpr int kWizardStyleCount = 11;
const WizardStyle& GetWizardStyle(int index);  // index 0 .. kWizardStyleCount - 1

// The anchor of a wizard page's help (pages 0 to 8), "" for the first.
const wchar_t* WizardHelpAnchor(int page);
