#pragma once
// The proofing reference table (校对参考表): the findings the user marked in
// the proofing form, one line each with the volume, the person's ancestor
// chain and the reason, sorted by record, over landscape pages with title,
// column heads, print date, page number and an explanatory note.
//
// Invariants:
//  1. The rows are in ascending person id; rows of one person keep the order
//     they were added in.
//  2. A page holds at least one row, however small the page: the page count
//     never divides by zero.
#include "printing/KPrintDocument.h"

#include <string>
#include <vector>

struct ProofingReportRow {
    int person = -1;
    std::wstring volume;  // the volume's name
    std::wstring chain;   // the person's ancestor chain as the list shows it
    std::wstring reason;
};

// Adds the row after every row whose person id is less than or equal to its own.
void InsertReportRow(std::vector<ProofingReportRow>& rows, ProofingReportRow row);

// The geometry of the report's pages, in logical units.
struct ProofingReportLayout {
    int reasonWidth = 0;
    int fixedHeight = 0;
    int rowsPerPage = 1;
    int headBand = 0;
    int pages = 0;
};
ProofingReportLayout LayOutProofingReport(int pageWidth, int pageHeight, int titleHeight, int headHeight,
                                          int bodyHeight, int noteHeight, int volumeWidth, int nameWidth, int rows);

// The chain column of page (from 1): the chain, or "<同上>" after five
// ideographic spaces when it repeats the row before on the same page.
std::vector<std::wstring> ReportPageChains(const std::vector<ProofingReportRow>& rows, int rowsPerPage, int page);

class ProofingReport : public KPrintDocument, public KPageDrawing {
public:
    explicit ProofingReport(std::wstring genealogyName);
    ~ProofingReport() override;

    void SetRows(std::vector<ProofingReportRow> rows) { m_rows = std::move(rows); }
    const std::vector<ProofingReportRow>& Rows() const { return m_rows; }
    void SetPrintDate(std::wstring text) { m_printDate = std::move(text); }
    const ProofingReportLayout& Layout() const { return m_layout; }
    const std::wstring& Title() const { return m_title; }

    bool Paginate(HDC dc, int width, int height, int* pageCount) override;
    bool DrawPage(HDC dc, int width, int height, int page, bool printing) override;
    void ReleasePageFonts() override;
    void Repaginate(HDC dc, int width, int height, int* pageCount) override;

private:
    std::wstring m_genealogyName;
    std::vector<ProofingReportRow> m_rows;
    std::wstring m_printDate;
    std::wstring m_title;
    std::wstring m_note;
    KFont* m_titleFont = nullptr;
    KFont* m_headFont = nullptr;
    KFont* m_bodyFont = nullptr;
    int m_volumeWidth = 0;
    int m_nameWidth = 0;
    int m_noteHeight = 0;
    ProofingReportLayout m_layout;
};

// The print date as the report writes it, for the local day.
std::wstring ProofingPrintDate();
