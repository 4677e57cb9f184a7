#pragma once
// Measures of a decoded tone for the decoder tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tonetest {

// Sign changes of one channel (with a margin, so that the dither's noise
// around zero counts as none) and its largest magnitude.
inline void Measure(const std::vector<std::int16_t>& samples, int channels, int channel, int& crossings, int& peak) {
    crossings = 0, peak = 0;
    int side = 0;
    for (size_t i = size_t(channel); i < samples.size(); i += size_t(channels)) {
        const int s = samples[i];
        peak = std::max(peak, std::abs(s));
        const int now = s > 1000 ? 1 : (s < -1000 ? -1 : side);
        if (side != 0 && now != side) ++crossings;
        side = now;
    }
}

}  // namespace tonetest
