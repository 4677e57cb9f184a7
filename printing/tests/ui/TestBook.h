#pragma once
// A small document of the tests' own: a preface in vertical columns, broken
// into pages by the renderer's own line breaking, with a picture on the first
// page and frames and rules on every page.
#include "printing/KPrintDocument.h"
#include "printing/PageLines.h"
#include "printing/PrintImage.h"

#include "framework/KBuffer.h"

#include <string>
#include <vector>

class TestBook : public KPrintDocument, public KPageDrawing {
public:
    // pageText: when not empty, each page carries exactly this text (no breaking).
    explicit TestBook(std::wstring text, std::vector<std::wstring> pageTexts = {})
        : m_text(std::move(text)), m_fixedPages(std::move(pageTexts)) {
        SetPages(*this);
    }
    ~TestBook() override {
        ReleasePageFonts();
        FreePrintImage(m_picture);
    }

    void SetPicture(const std::string& bytes) {
        FreePrintImage(m_picture);
        m_picture = CreatePrintImage(bytes.data(), static_cast<int>(bytes.size()), true);
    }
    bool failPagination = false;
    std::vector<int> drawn;           // pages DrawPage was asked for
    std::vector<std::wstring> pages;  // the text of each page

    bool LoadPrinterSettings(KBuffer& record) override {
        record.Free();  // the A4 defaults, whatever a registry holds
        return false;
    }
    void SavePrinterSettings(const void*, int) override {}

    bool Paginate(HDC, int width, int height, int* pageCount) override {
        if (failPagination) return false;
        pages.clear();
        if (!m_fixedPages.empty()) {
            pages = m_fixedPages;
        } else {
            EnsureFont();
            SelectFont(nullptr, m_font);
            const RECT body = Body(width, height);
            size_t at = 0;
            while (at < m_text.size()) {
                const int used = DrawTextInRect(nullptr, m_text.c_str() + at, static_cast<int>(m_text.size() - at),
                                                &body, kTextMultiLine | kTextMeasureOnly, nullptr);
                if (used <= 0) return false;
                pages.push_back(m_text.substr(at, static_cast<size_t>(used)));
                at += static_cast<size_t>(used);
            }
        }
        *pageCount = static_cast<int>(pages.size());
        return true;
    }

    bool DrawPage(HDC dc, int width, int height, int page, bool) override {
        drawn.push_back(page);
        if (page < 1 || page > static_cast<int>(pages.size())) return false;
        EnsureFont();
        DrawDoubleFrameXY(dc, 0, 0, width, height, 60, 40, 20, RGB(0, 0, 0));
        const RECT body = Body(width, height);
        if (page == 1 && m_picture) DrawPrintImage(dc, body.left, body.bottom - 1800, 1800, 1800, m_picture);
        DrawEdgeLine(dc, body.right + 100, body.top, body.right + 100, body.bottom, 20, RGB(200, 0, 0), PS_SOLID);
        HGDIOBJ old = SelectFont(dc, m_font);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkMode(dc, TRANSPARENT);
        const std::wstring& text = pages[static_cast<size_t>(page - 1)];
        DrawTextInRect(dc, text.c_str(), static_cast<int>(text.size()), &body, kTextMultiLine, nullptr);
        RestoreObject(dc, old);
        return true;
    }

    void ReleasePageFonts() override {
        if (m_font) DeleteFont(m_font);
        m_font = nullptr;
    }

    // As the book answers: a page, under booklet imposition the pair of
    // pages (as the page map numbers them) after afterPage that shows one.
    int FindNamePage(const wchar_t* text, int afterPage) override {
        auto holds = [&](int p) {
            return p >= 1 && p <= static_cast<int>(pages.size()) &&
                   pages[static_cast<size_t>(p - 1)].find(text) != std::wstring::npos;
        };
        if (impositionMode == kImposeBooklet || impositionMode == kImposeBookletReversed) {
            int a = 0, b = 0;
            for (int pair = afterPage + 1; GetSheetPages(pair, &a, &b); ++pair)
                if (holds(a) || holds(b)) return pair;
            return 0;
        }
        for (int p = afterPage + 1; p <= static_cast<int>(pages.size()); ++p)
            if (holds(p)) return p;
        return 0;
    }

private:
    void EnsureFont() {
        if (!m_font) m_font = CreateFont(160, L"宋体", true, false, false, false, false, 100);  // 16 points
    }
    static RECT Body(int width, int height) { return RECT{300, 300, width - 600, height - 300}; }

    std::wstring m_text;
    std::vector<std::wstring> m_fixedPages;
    KFont* m_font = nullptr;
    PrintImage* m_picture = nullptr;
};

// A preface of the tests' own, long enough for several pages.
inline std::wstring TestPreface(int paragraphs) {
    std::wstring text;
    for (int i = 0; i < paragraphs; ++i)
        text +=
            L"\u3000\u3000夫家之有谱，犹国之有史也。史以纪一代之兴衰，谱以明一族之源流。"
            L"吾族自始迁祖卜居于此，迄今二十余世，丁口日繁，恐世远年湮，"
            L"支派莫辨，爰集族众，重修宗谱。1921年秋，族长某某谨序。\r\n";
    return text;
}
