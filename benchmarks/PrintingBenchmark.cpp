// Line breaking in measure mode with a vertical CJK font over a 200-page
// preface, plain and with format runs, beside the time GDI's own
// GetTextExtentExPointW takes to measure the same characters.
// Run: build/wine-run.sh build/bench/printing_benchmark.exe [pages]
#include "printing/FormatRun.h"
#include "printing/KTextRenderer.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

const wchar_t kSentences[] =
    L"夫家之有谱，犹国之有史也。史以纪一代之兴衰，谱以明一族之源流。吾族自始迁祖卜居于此，"
    L"迄今二十余世，丁口日繁，恐世远年湮，支派莫辨，爰集族众，重修宗谱。凡我族人，"
    L"当知水源木本之思，敦孝悌，睦宗族，毋忘先德。1921年秋，族长谨序。";

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int pages = argc > 1 ? _wtoi(argv[1]) : 200;
    KTextRenderer renderer;
    // 12 points at 7200 units an inch, as the book makes its preface font.
    KFont* font = renderer.CreateFont(12 * 7200 / 72 * 10, L"宋体", true, false, false, false, false, 100);
    KFont* small = renderer.CreateFont(9 * 7200 / 72 * 10, L"宋体", true, false, false, false, false, 100);
    if (!font || !font->measureDC || !small) {
        std::printf("no vertical outline font\n");
        return 1;
    }
    renderer.SelectFont(nullptr, font);
    // The printable body of an A4 page at 7200 units an inch.
    const RECT body{0, 0, 41580, 69840};
    // Enough text for the pages: measure once how much one page holds.
    std::wstring text;
    while (text.size() < 4000) text += kSentences;
    const int perPage = renderer.DrawTextInRect(nullptr, text.c_str(), static_cast<int>(text.size()), &body,
                                                kTextMultiLine | kTextMeasureOnly, nullptr);
    const size_t wanted = static_cast<size_t>(perPage) * pages;
    while (text.size() < wanted + 4000) text += kSentences;
    text.resize(wanted);

    // Plain text, page by page, in measure mode.
    double start = Now();
    size_t at = 0;
    int pagesPlain = 0;
    while (at < text.size()) {
        const int used = renderer.DrawTextInRect(nullptr, text.c_str() + at, static_cast<int>(text.size() - at), &body,
                                                 kTextMultiLine | kTextMeasureOnly, nullptr);
        if (used <= 0) break;
        at += static_cast<size_t>(used);
        ++pagesPlain;
    }
    const double plainSeconds = Now() - start;

    // The same text with format runs: a small-font note every 40 characters.
    FormatRun runs[2];
    runs[0].firstCode = runs[0].lastCode = 'N';
    runs[0].flags = kRunFont;
    runs[0].font = small;
    runs[1].firstCode = runs[1].lastCode = 'C';
    runs[1].flags = kRunTextColor;
    std::wstring marked;
    marked.reserve(text.size() + text.size() / 10);
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 40 == 0) marked += L"\1N";
        if (i % 40 == 8) marked += L"\2N\1C";
        if (i % 40 == 30) marked += L"\2C";
        marked += text[i];
    }
    start = Now();
    at = 0;
    int pagesRuns = 0;
    while (at < marked.size()) {
        const int used = renderer.DrawFormattedText(nullptr, marked.c_str(), static_cast<int>(marked.size()),
                                                    static_cast<int>(at), &body, runs, 2, kTextMeasureOnly, nullptr);
        if (used <= 0) break;
        at += static_cast<size_t>(used);
        ++pagesRuns;
    }
    const double runSeconds = Now() - start;

    // GDI's own measuring of the same characters, in the font's measuring
    // DC, a column's worth at a time.
    start = Now();
    std::vector<int> extents(256);
    SIZE size{};
    long long total = 0;
    for (size_t i = 0; i < text.size(); i += 64) {
        const int n = static_cast<int>(std::min<size_t>(64, text.size() - i));
        GetTextExtentExPointW(font->measureDC, text.c_str() + i, n, 0, nullptr, extents.data(), &size);
        total += size.cx;
    }
    const double gdiSeconds = Now() - start;

    const double chars = static_cast<double>(text.size());
    std::printf("characters %zu, pages plain %d, pages with runs %d (gdi sum %lld)\n", text.size(), pagesPlain,
                pagesRuns, total);
    std::printf("plain line breaking      %.3f s  %.0f characters/s  %.2f x GDI\n", plainSeconds, chars / plainSeconds,
                plainSeconds / gdiSeconds);
    std::printf("with format runs         %.3f s  %.0f characters/s  %.2f x GDI\n", runSeconds, chars / runSeconds,
                runSeconds / gdiSeconds);
    std::printf("GetTextExtentExPointW    %.3f s  %.0f characters/s\n", gdiSeconds, chars / gdiSeconds);
    renderer.DeleteFont(small);
    renderer.DeleteFont(font);
    return 0;
}
