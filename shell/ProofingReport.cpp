/*
 * Lays out and draws the printed table of marked findings. Paginate creates the three fonts,
 * measures the columns and the note, and hands these sizes to LayOutProofingReport through
 * Repaginate. DrawPage then draws one page from the stored layout, taking its chain column from
 * ReportPageChains. Rows, title and print date have to be set before drawing, and a successful
 * Paginate has to come before any DrawPage. ReleasePageFonts ends that state: both DrawPage and
 * Repaginate refuse to work without the body font.
 */
#include "shell/ProofingReport.h"

#include "framework/KDraw.h"

#include <algorithm>
#include <ctime>

namespace {

// Stands in the chain column for a chain equal to the one in the row above.
const wchar_t kSameAsAbove[] = L"　　　　　<同上>";
// Sample text that fixes the width of the chain column: five names of three full-width characters
// with their arrows. The actual chains are not measured.
const wchar_t kWidestChain[] = L"国国国 -> 国国国 -> 国国国 -> 国国国 -> 国国国";
const wchar_t kNote[] =
    L"说明：本参考表为“翎帆宗谱管理系统”自动分析出的可能有误的记录列表。这些记录有误可能是录入时导致的，也有可能是原稿"
    L"中"
    L"本来有误的，请核对原稿认真排查。仅供参考，不作为实际需要修改的依据。";

}  // namespace

// The list must already be sorted by person, since the place is found by binary search. Adding
// person 5 to 3, 5, 8 puts the new row between the old 5 and 8.
void InsertReportRow(std::vector<ProofingReportRow>& rows, ProofingReportRow row) {
    auto at = std::upper_bound(rows.begin(), rows.end(), row.person,
                               [](int person, const ProofingReportRow& r) { return person < r.person; });
    rows.insert(at, std::move(row));
}

// With page height 20000, title 700, heads 500, body 500 and note 1500, fixedHeight is 6000 and
// the pitch 1000, so 13 rows fit. Of the 500 left over, half widens headBand to 1250 and half
// stays free above the note.
ProofingReportLayout LayOutProofingReport(int pageWidth, int pageHeight, int titleHeight, int headHeight,
                                          int bodyHeight, int noteHeight, int volumeWidth, int nameWidth, int rows) {
    ProofingReportLayout l;
    l.reasonWidth = pageWidth - nameWidth - volumeWidth - 250;
    l.fixedHeight = titleHeight + noteHeight + 2 * headHeight + 2800;
    const int pitch = bodyHeight + 500;
    // A page too small for one row still carries one.
    l.rowsPerPage = std::max(1, (pageHeight - l.fixedHeight - 500) / pitch);
    l.headBand = (pageHeight - pitch * l.rowsPerPage - l.fixedHeight - 500) / 2 + 1000;
    // Rounds up: 30 rows at 13 a page need 3 pages. No rows give no pages, and DrawPage then
    // refuses every page number.
    l.pages = rows <= 0 ? 0 : (rows + l.rowsPerPage - 1) / l.rowsPerPage;
    return l;
}

std::vector<std::wstring> ReportPageChains(const std::vector<ProofingReportRow>& rows, int rowsPerPage, int page) {
    std::vector<std::wstring> chains;
    if (rowsPerPage < 1 || page < 1) return chains;
    // Index of the page's first row: page 2 with 13 rows a page starts at row 13. The test on i >
    // first makes that row show its chain in full, even when the page before ended with the same
    // one.
    const size_t first = static_cast<size_t>(page - 1) * static_cast<size_t>(rowsPerPage);
    for (size_t i = first; i < rows.size() && i < first + static_cast<size_t>(rowsPerPage); ++i)
        chains.push_back(i > first && rows[i].chain == rows[i - 1].chain ? kSameAsAbove : rows[i].chain);
    return chains;
}

std::wstring ProofingPrintDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    wchar_t text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Month and day are written
    // without leading zeros.
    std::swprintf(text, 64, L"打印日期: %u年%u月%u日", static_cast<unsigned>(local.tm_year + 1900),
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
    return text;
}

ProofingReport::ProofingReport(std::wstring genealogyName) : m_genealogyName(std::move(genealogyName)) {
    SetPages(*this);
}

// A virtual call in a destructor reaches this class's own version, so the fonts are released here
// while the members still exist.
ProofingReport::~ProofingReport() { ReleasePageFonts(); }

bool ProofingReport::Paginate(HDC dc, int width, int height, int* pageCount) {
    // Paginate may run again on the same report, so the fonts of the run before are released
    // before their pointers are overwritten.
    ReleasePageFonts();
    m_titleFont = CreateFont(140, L"黑体", false, true, false, false, false, 100);
    m_headFont = CreateFont(105, L"宋体", false, true, false, false, false, 100);
    m_bodyFont = CreateFont(105, L"宋体", false, false, false, false, false, 100);
    if (!m_titleFont || !m_headFont || !m_bodyFont) return false;
    m_title = L"《" + m_genealogyName + L"》校对参考表";
    m_note = kNote;
    // The longest volume name is chosen by its number of characters, and only that one is
    // measured. Without rows the column keeps just the 500 of spacing.
    const ProofingReportRow* longest = nullptr;
    for (const ProofingReportRow& r : m_rows)
        if (!longest || r.volume.size() >= longest->volume.size()) longest = &r;
    m_volumeWidth =
        (longest ? GetTextWidth(m_headFont, longest->volume.c_str(), static_cast<int>(longest->volume.size())) : 0) +
        500;
    m_nameWidth = GetTextWidth(m_bodyFont, kWidestChain, static_cast<int>(std::wcslen(kWidestChain))) + 500;
    SelectFont(nullptr, m_bodyFont);
    // The note must be measured with the same spacing and page width DrawPage uses, or its
    // reserved height would not fit. The setting outlives this call, so it goes back to 100
    // afterwards.
    lineSpacingPercent = 120;
    const RECT noteArea = {0, 0, width, height};
    int size[2] = {0, 0};
    DrawTextInRect(nullptr, m_note.c_str(), static_cast<int>(m_note.size()), &noteArea,
                   kTextMultiLine | kTextMeasureOnly, size);
    lineSpacingPercent = 100;
    m_noteHeight = size[1];
    Repaginate(dc, width, height, pageCount);
    return true;
}

// Only the layout is computed anew; fonts, column widths and note height are those of the last
// Paginate. Without a body font pageCount is left untouched.
void ProofingReport::Repaginate(HDC, int width, int height, int* pageCount) {
    if (!m_bodyFont) return;
    m_layout = LayOutProofingReport(width, height, GetTextHeight(m_titleFont, L"国", 1),
                                    GetTextHeight(m_headFont, L"国", 1), GetTextHeight(m_bodyFont, L"国", 1),
                                    m_noteHeight, m_volumeWidth, m_nameWidth, static_cast<int>(m_rows.size()));
    if (pageCount) *pageCount = m_layout.pages;
}

bool ProofingReport::DrawPage(HDC dc, int width, int height, int page, bool) {
    if (!m_bodyFont || page < 1 || page > m_layout.pages) return false;
    const int titleHeight = GetTextHeight(m_titleFont, L"国", 1);
    const int headHeight = GetTextHeight(m_headFont, L"国", 1);
    const int bodyHeight = GetTextHeight(m_bodyFont, L"国", 1);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    // Keeps the font the caller had selected; the later SelectFont results are dropped because
    // RestoreObject needs only this first one.
    HGDIOBJ old = SelectFont(dc, m_titleFont);
    const RECT titleArea = {0, 0, width, titleHeight};
    DrawTextInRect(dc, m_title.c_str(), static_cast<int>(m_title.size()), &titleArea,
                   kTextCentre | kTextSingleLine | kTextNoClip, nullptr);

    int y = titleHeight + 500;
    SelectFont(dc, m_headFont);
    DrawLine(dc, 0, y, width, y, RGB(0, 0, 0), 100);
    const int band = m_layout.headBand;
    const int headY = y + band / 2;
    TextOut(dc, 250, headY, L"分卷", 2, nullptr);
    TextOut(dc, m_volumeWidth + 750, headY, L"谱名列表", 4, nullptr);
    TextOut(dc, m_volumeWidth + m_nameWidth + 1250, headY, L"需要检查的原因", 7, nullptr);
    // Adds the same halves that placed the heads, so they stay centred between the two rules even
    // when band is odd.
    y = y + band / 2 + headHeight + band / 2;
    DrawLine(dc, 0, y, width, y, RGB(0, 0, 0), 100);

    SelectFont(dc, m_bodyFont);
    const std::vector<std::wstring> chains = ReportPageChains(m_rows, m_layout.rowsPerPage, page);
    const size_t first = static_cast<size_t>(page - 1) * static_cast<size_t>(m_layout.rowsPerPage);
    int rowY = y + 500;
    for (size_t i = 0; i < chains.size(); ++i, rowY += bodyHeight + 500) {
        const ProofingReportRow& r = m_rows[first + i];
        TextOut(dc, 200, rowY, r.volume.c_str(), static_cast<int>(r.volume.size()), nullptr);
        TextOut(dc, m_volumeWidth + 700, rowY, chains[i].c_str(), static_cast<int>(chains[i].size()), nullptr);
        TextOut(dc, m_volumeWidth + m_nameWidth + 1200, rowY, r.reason.c_str(), static_cast<int>(r.reason.size()),
                nullptr);
    }
    // The closing rule, print date and page number follow the last row drawn, so on a partly
    // filled last page they move up. The note stays at the foot of the page.
    const int below = rowY;
    DrawLine(dc, 0, below, width, below, RGB(0, 0, 0), 100);
    SelectFont(dc, m_headFont);
    TextOut(dc, 0, below + 300, m_printDate.c_str(), static_cast<int>(m_printDate.size()), nullptr);
    wchar_t number[64];
    std::swprintf(number, 64, L"页码: %u/%u", static_cast<unsigned>(page), static_cast<unsigned>(m_layout.pages));
    const RECT numberArea = {0, below + 300, width, below + 300 + headHeight};
    DrawTextInRect(dc, number, static_cast<int>(std::wcslen(number)), &numberArea,
                   kTextRight | kTextSingleLine | kTextNoClip, nullptr);

    SelectFont(dc, m_bodyFont);
    lineSpacingPercent = 120;
    const RECT noteArea = {0, height - m_noteHeight, width, height};
    DrawTextInRect(dc, m_note.c_str(), static_cast<int>(m_note.size()), &noteArea, kTextMultiLine | kTextNoClip,
                   nullptr);
    lineSpacingPercent = 100;
    RestoreObject(dc, old);
    return true;
}

void ProofingReport::ReleasePageFonts() {
    // Goes over the addresses of the members so that the members themselves become null, which
    // lets this be called repeatedly.
    for (KFont** font : {&m_titleFont, &m_headFont, &m_bodyFont}) {
        if (*font) DeleteFont(*font);
        *font = nullptr;
    }
}
