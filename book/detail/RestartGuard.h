#pragma once
// RestartGuard: remembers from which page the body pagination restarted and
// with which placements and texts, so that a layout whose father-child page
// numbers never settle (a number that moves a text to another page, whose
// new number moves it back) is seen the second time it comes round instead
// of restarting for ever.
#include <cstdint>
#include <set>
#include <utility>

struct BookEntry;

class RestartGuard {
public:
    // Whether a restart from page, with the entries from first as they stand
    // now, was already made once.
    bool Repeats(int page, const BookEntry* first);

private:
    std::set<std::pair<int, std::uint64_t>> m_seen;
};
