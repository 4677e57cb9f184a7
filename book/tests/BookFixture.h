#pragma once
// A genealogy built through the linking code (InsertPerson with the real
// lineage assignment) and a book document over it that keeps its model.
#include "book/BookDocument.h"
#include "framework/KBusyWnd.h"
#include "framework/KMessageSeam.h"
#include "lineage/tests/LinkingTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class BookGenealogy : public LinkingGenealogy {
protected:
    // A fresh genealogy of that page style and generations per lineage.
    void OpenStyle(int style, int generationsPerLineage) {
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(style));
        Open(generationsPerLineage);
    }
    // Every font of the frames in 宋体, 12 pt.
    void SetFrameFonts() {
        const FontSpec font{L"宋体", fontword::WithExplicitSize(fontword::Make(0), 120)};
        for (layout::FontField f :
             {layout::kPageNumberFont, layout::kFoldUpperMainTitleFont, layout::kFoldUpperSubtitleFont,
              layout::kVolumeNumberFont, layout::kFoldMiddleLowerTitleFont, layout::kFoldLowerMainTitleFont,
              layout::kMarginTitleFont, layout::kSecondMarginTitleFont, layout::kLineageNameFont,
              layout::kLineageNoteFont, layout::kTopBarTitleFont, layout::kGenerationBoxFont, layout::kBodyFont})
            m_settings.Set(f, font);
    }
    std::unique_ptr<BookDocument> Document(int volume = 2) {
        m_source = BookSource::Read(m_db, L"tblShiBiao", m_settings);
        auto doc = std::make_unique<BookDocument>(m_source, volume, false, false);
        doc->keepModelAfterRun = true;
        return doc;
    }
    // Builds the model in analysis mode; the messages shown are collected.
    bool Build(BookDocument& doc, bool branch = false) {
        KScopedMessageBoxResponder answer([this](const KMessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
        KBusyWnd busy;
        return doc.Run(branch, BookRunMode::kPageAnalysis, &busy);
    }
    static std::vector<std::wstring> Names(const BookEntry* first, bool chart = false) {
        std::vector<std::wstring> names;
        for (const BookEntry* e = first; e; e = chart ? e->nextInChart : e->Next())
            names.push_back(Wide(e->displayName));
        return names;
    }
    static const BookEntry* Find(const BookEntry* first, const wchar_t* name) {
        for (const BookEntry* e = first; e; e = e->Next())
            if (Wide(e->displayName) == name) return e;
        return nullptr;
    }

    BookSource m_source;
    std::vector<std::wstring> m_messages;
    int m_answer = IDNO;
};
