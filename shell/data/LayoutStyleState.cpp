/*
 * Turns a page-style code into the flags that other code tests, then adjusts the settings to fit.
 * A code from 0 to 10 rewrites the flags; another code leaves them as the last known code set
 * them, and they then decide the chart kind.
 */
#include "shell/data/LayoutStyleState.h"

#include "settings/LayoutSettings.h"

void ApplyLayoutStyle(LayoutStyleState& s, int code, int generations, LayoutSettings& settings) {
    s.styleCode = code;
    s.generationsPerLineage = generations;
    if (code < 0 || code > 10) {
        // The flags keep their values; only the chart kind follows them.
        std::uint8_t chart = settings.Get(layout::kChartKind);
        // After code 4 the su flag is set, so an unknown code turns chart kind 1 into 3, with the
        // charts together.
        if ((chart == 1 || chart == 2) && s.styleFlagSu) {
            settings.Set(layout::kChartKind, 3);
            settings.Set(layout::kChartsTogether, 1);
        } else if (chart == 3) {
            if (!s.styleFlagTraditional2)
                settings.Set(layout::kChartKind, 2);
            else
                settings.Set(layout::kChartsTogether, 1);
        }
        return;
    }
    {
        s.styleFlagTraditional1 = s.styleFlagTraditional2 = IsTraditionalStyle(code);
        s.styleFlagTurnBack = IsTurnBackStyle(code);
        s.styleFlagHangingLine = IsHangingLineStyle(code);
        s.styleFlagChart = IsVerticalStyle(code) && !IsSuStyle(code);
        s.styleFlagSu = IsSuStyle(code);
        s.styleFlagBook = IsBookStyle(code);
        s.styleFlagNotBook = IsVerticalStyle(code);
    }
    NormaliseLayoutForStyle(settings, code);
}
