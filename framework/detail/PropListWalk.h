#pragma once
// The walk over the shown rows of a property list, in display order: each
// shown group's row, then, when it is expanded, its items. A collapsed
// section group hides the plain groups after it up to the next section group.
#include "framework/KPropList.h"

namespace kwin::detail {

// visit(line, group, item) for every shown row (item null for a group row);
// the walk stops when visit returns false. Returns the line after the last row.
template <class Visit>
int WalkShownRows(PropGroup* first, Visit&& visit) {
    int line = 0;
    bool sectionCollapsed = false;
    for (PropGroup* g = first; g; g = g->next) {
        if (g->section) {
            sectionCollapsed = !g->expanded;
        } else if (sectionCollapsed) {
            continue;
        }
        if (!visit(line, g, static_cast<PropItem*>(nullptr))) return line;
        ++line;
        if (!g->expanded) continue;
        for (PropItem* item = g->firstItem; item; item = item->next) {
            if (!visit(line, g, item)) return line;
            line += item->rows;
        }
    }
    return line;
}

}  // namespace kwin::detail
