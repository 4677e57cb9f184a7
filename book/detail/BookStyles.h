#pragma once
// The style families of the book (settings/PageStyle.h), what the page frames
// of a style measure, and small text helpers the book's units share.
#include "framework/KString.h"
#include "settings/PageStyle.h"

#include <string>

namespace book {

using pagestyle::BookStyle;
using pagestyle::ChartStyle;
using pagestyle::ClassicHangingLine;
using pagestyle::Framed;
using pagestyle::HangingLine;
using pagestyle::ModernOu;
using pagestyle::ModernStyle;
using pagestyle::OuFamily;
using pagestyle::SuStyle;
using pagestyle::TraditionalTable;
using pagestyle::TurnBack;
using pagestyle::WritesVertically;

// What the page frames of a style measure besides its family, in logical
// units: the gap between the body and the margin band, the drop of the page
// number under the frame, and whether the margin band has fish tails.
struct FrameMeasures {
    int marginBandGap = 0;
    int pageNumberDrop = 500;
    bool fishTails = false;
};
const FrameMeasures& FrameMeasuresOf(PageStyle s);

// Characters of a text (a surrogate pair counts once).
int Chars(const std::wstring& s);
int Chars(const KString& s);
// A two-character name with U+3000 between its characters.
void SpaceTwoCharacterName(KString& name);
// The ANSI-free printf into a std::wstring.
std::wstring Printf(const wchar_t* format, ...);

}  // namespace book
