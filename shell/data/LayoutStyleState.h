#pragma once
// The style state of the open genealogy (its GenealogySession holds it): its
// page-style code, generations per lineage and the eight flags that layout,
// printing and entry code test instead of the style code. Written only by
// ApplyLayoutStyle.
#include <cstdint>

class LayoutSettings;

struct LayoutStyleState {
    std::int32_t styleCode = 0;
    std::int32_t generationsPerLineage = 0;
    bool styleFlagTraditional1 = false;  // styles 0 to 4
    bool styleFlagTraditional2 = false;  // styles 0 to 4
    bool styleFlagTurnBack = false;      // 后转式: 2, 3, 7, 8
    bool styleFlagHangingLine = false;   // 吊线: 1, 3, 6, 8
    bool styleFlagChart = false;         // 0 to 3 and 5 to 8
    bool styleFlagSu = false;            // 苏式: 4
    bool styleFlagBook = false;          // 书籍式 and 书籍分栏式: 9, 10
    bool styleFlagNotBook = false;       // 0 to 8
};

// Stores the style code and generations in state, sets the flags for a known
// code (an unknown code keeps them) and brings the settings into the state the
// style can print.
void ApplyLayoutStyle(LayoutStyleState& state, int styleCode, int generationsPerLineage, LayoutSettings& settings);
