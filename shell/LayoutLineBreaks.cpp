/*
 * Turns the ticks of the line-break group into box states for the page and into flags for the
 * record. ComputeLineBreakGroup and StoreLineBreaks take the same inputs and branch in the same
 * order: family tree first, then punctuation, then the plain case. Neither keeps state of its own.
 * A rule changed in one must be changed in the other too, or the record will disagree with what
 * the boxes show.
 */
#include "shell/LayoutLineBreaks.h"

#include "settings/LayoutFields.h"

using namespace layout;

namespace {

LineBreakBox Box(bool enabled, bool checked) { return LineBreakBox{true, enabled, checked}; }
LineBreakBox Hidden() { return LineBreakBox{false, true, false}; }
LineBreakBox Off() { return LineBreakBox{true, false, false}; }

}  // namespace

LineBreakGroup ComputeLineBreakGroup(const LineBreakInputs& in) {
    LineBreakGroup g;
    g.punctuation = Box(true, in.punctuation);
    if (in.familyTree) {
        g.groupShown = false;
        g.childrenBreakAnyway = g.childrenNoBreak = g.firstChildNoBreak = g.sonNoBreak = g.daughterNoBreak =
            g.namesNoBreak = g.namesSunk = Hidden();
        g.breakAfterRelation = Box(!in.relationAboveName, in.breakAfterRelation);
        return g;
    }
    g.breakAfterRelation = Hidden();
    const LineBreakBox firstChild = in.automaticCharsPerLine ? Off() : Box(true, in.firstChildNoBreak);
    if (in.punctuation) {
        g.childrenNoBreak = Hidden();
        g.childrenBreakAnyway = Box(true, in.childrenBreakAnyway);
        // The three child boxes only refine a break between children, so without that break they
        // are greyed and unticked whatever the inputs hold.
        if (in.childrenBreakAnyway) {
            g.sonNoBreak = Box(true, in.sonNoBreak);
            g.daughterNoBreak = Box(true, in.daughterNoBreak);
            g.firstChildNoBreak = firstChild;
        } else {
            g.sonNoBreak = g.daughterNoBreak = g.firstChildNoBreak = Off();
        }
        g.namesNoBreak = g.namesSunk = Off();
        return g;
    }
    g.childrenNoBreak = Box(true, in.childrenNoBreak);
    g.childrenBreakAnyway = Hidden();
    if (in.childrenNoBreak) {
        // Ticked but greyed: the wider tick implies all three, even the first-child box that
        // automatic characters per line would otherwise switch off.
        g.firstChildNoBreak = g.sonNoBreak = g.daughterNoBreak = Box(false, true);
    } else {
        g.sonNoBreak = Box(true, in.sonNoBreak);
        g.daughterNoBreak = Box(true, in.daughterNoBreak);
        g.firstChildNoBreak = firstChild;
    }
    g.namesNoBreak = Box(true, in.namesNoBreak);
    g.namesSunk = in.namesNoBreak ? Off() : Box(true, in.namesSunk);
    return g;
}

void StoreLineBreaks(LayoutSettings& r, const LineBreakInputs& in) {
    if (in.familyTree) {
        r.Set(kNamesSunkOneChar, false);
        // This mode reuses the names flag for its own box. The punctuation and children flags keep
        // their stored values.
        r.Set(kNamesNoBreak, in.breakAfterRelation);
        return;
    }
    const bool firstChild = in.firstChildNoBreak && !in.automaticCharsPerLine;
    r.Set(kPunctuationMode, in.punctuation);
    if (in.punctuation) {
        r.Set(kChildrenNoBreak, false);
        r.Set(kChildrenBreakAnyway, in.childrenBreakAnyway);
        const bool breaks = in.childrenBreakAnyway;
        r.Set(kFirstChildNoBreak, breaks && firstChild);
        r.Set(kDaughterNoBreak, breaks && in.daughterNoBreak);
        r.Set(kSonNoBreak, breaks && in.sonNoBreak);
        r.Set(kNamesNoBreak, false);
        return;
    }
    r.Set(kChildrenBreakAnyway, false);
    r.Set(kChildrenNoBreak, in.childrenNoBreak);
    if (in.childrenNoBreak) {
        r.Set(kFirstChildNoBreak, true);
        r.Set(kDaughterNoBreak, true);
        r.Set(kSonNoBreak, true);
    } else {
        r.Set(kFirstChildNoBreak, firstChild);
        r.Set(kDaughterNoBreak, in.daughterNoBreak);
        r.Set(kSonNoBreak, in.sonNoBreak);
    }
    r.Set(kNamesNoBreak, in.namesNoBreak);
    // While names do not break, the stored sunk flag is left alone, so the earlier choice
    // survives. The punctuation branch leaves it alone as well.
    if (!in.namesNoBreak) r.Set(kNamesSunkOneChar, in.namesSunk);
}
