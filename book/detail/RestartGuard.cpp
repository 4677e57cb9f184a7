#include "book/detail/RestartGuard.h"

#include "book/BookEntry.h"

namespace {

constexpr std::uint64_t kPrime = 1099511628211ull;

void Mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * kPrime; }

}  // namespace

bool RestartGuard::Repeats(int page, const BookEntry* first) {
    // The placements kept before the page and every text (the numbers
    // already filled in are part of the state the pagination goes on from).
    std::uint64_t h = 1469598103934665603ull;
    for (const BookEntry* e = first; e; e = e->Next()) {
        Mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(e->page)));
        Mix(h, static_cast<std::uint64_t>(static_cast<std::uint16_t>(e->partCount)));
        for (int i = 0; i < e->partCount; ++i) Mix(h, static_cast<std::uint32_t>(e->PartStart(i)));
        const wchar_t* text = e->body.GetString();
        for (int i = 0; i < e->body.GetLength(); ++i) Mix(h, static_cast<std::uint64_t>(text[i]));
    }
    return !m_seen.insert({page, h}).second;
}
