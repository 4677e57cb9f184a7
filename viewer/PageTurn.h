#pragma once
// The page-turn animation of the book window: a stiff sheet swinging about the
// spine (the cover turn) and a page corner curling across the spread (the page
// turn). This unit gives each tick's progress, the frame's polygons and draws
// the frame's moving parts into the back buffer; the book window owns the
// timers, the position and the composition of the spread under the frame.
//
// Invariants:
//  1. All coordinates are client pixels, y growing downward; the spine lies at
//     x = bookX + pageWidth and the left printed area ends there.
//  2. A cover turn's frames are drawn at 30, 60, 120 and 150 degrees: never at
//     90, where the sheet would be a line; the turn ends at 180.
//  3. A page turn's frames are drawn at p = 30, 60, ... while p stays below the
//     printed width W; a turn with W of 0 or less ends at its first tick.
//  4. The curl mode of a page turn, once on, stays on to the end of that turn.
//  5. ⌊x⌉ is x + 0.5 truncated toward zero, as the turn has always rounded.
#include "framework/KWin32.h"

#include <array>
#include <vector>

// Which sheet turns: the left one over to the right, or the right one over to
// the left.
enum TurnDirection : int { kTurnRightSheet = 0, kTurnLeftSheet = 1 };

// The six slots of the book window: the two pages shown and the two pages
// beyond each side.
enum TurnSlot : int {
    kSlotLeft = 0,
    kSlotRight = 1,
    kSlotBeyondLeft = 2,        // the first page beyond the left page
    kSlotSecondBeyondLeft = 3,  // the second page beyond the left page
    kSlotBeyondRight = 4,
    kSlotSecondBeyondRight = 5,
};

struct TurnGeometry {
    int bookX = 0, bookY = 0;                 // the book's origin (top-left of the left page)
    int pageWidth = 0, pageHeight = 0;        // the displayed page, P x Q
    int printedX = 0, printedY = 0;           // the left printed area's origin (L, T)
    int printedWidth = 0, printedHeight = 0;  // the displayed printed area, W x H
    int Spine() const { return bookX + pageWidth; }
};

// One tick's progress: the new value and whether the turn has ended with it.
struct TurnTick {
    int progress = 0;
    bool ended = false;
};
TurnTick NextCoverTurnTick(int degrees);
TurnTick NextPageTurnTick(int pixels, int printedWidth);

// The sheet of a cover turn at an angle: its outline (base point at the
// spine's foot first and last), the face shown and the three corners
// (upper-left, upper-right, lower-left) its picture is mapped onto.
struct CoverSheet {
    std::array<POINT, 5> outline{};
    TurnSlot face = kSlotLeft;
    std::array<POINT, 3> faceCorners{};
};
CoverSheet CoverSheetAt(TurnDirection d, int degrees, const TurnGeometry& g);
// The slot whose page the turning sheet's slot shows during a cover turn: the
// page that lies beneath the sheet after the turn.
TurnSlot CoverTurnUncoveredSlot(TurnDirection d);

// A page turn's frame at progress p: the area where the page beneath shows,
// the flap where the back of the sheet shows, and the corners the back's
// picture is mapped onto. `curl` is the turn's curl mode, switched on here.
struct PageTurnFrame {
    std::vector<POINT> uncovered;
    std::vector<POINT> flap;
    std::array<POINT, 3> backCorners{};
};
PageTurnFrame PageTurnAt(TurnDirection d, int p, bool& curl, const TurnGeometry& g);
// The revealed page and the back of the turning sheet.
TurnSlot PageTurnRevealedSlot(TurnDirection d);
TurnSlot PageTurnBackSlot(TurnDirection d);
// Where the revealed page is drawn: the whole page frame on its side when it is
// a cover inside picture, else that side's printed area.
RECT PageTurnRevealedRect(TurnDirection d, bool coverInside, const TurnGeometry& g);

// Draws a cover turn's sheet into the back buffer, over the spread the caller
// composed with the turning sheet's slot showing CoverTurnUncoveredSlot.
void DrawCoverTurnFrame(HDC back, const CoverSheet& sheet, HBITMAP face);
// Draws a page turn's frame into the back buffer, over the spread the caller
// composed: the revealed page in the uncovered area, the back of the sheet in
// the flap (when the flap is not empty). Either picture may be null (nothing).
void DrawPageTurnFrame(HDC back, const PageTurnFrame& frame, HBITMAP revealed, const RECT& revealedRect,
                       HBITMAP backOfSheet);
