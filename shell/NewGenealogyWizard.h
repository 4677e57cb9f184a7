#pragma once
// The new-genealogy wizard "添加宗谱": nine pages that collect the name and
// surname, the generation poem, the work mode, the page style, the founder's
// lineage, the founder and the founder's genealogy text, then create the
// whole genealogy database in one transaction.
//
// Invariants:
//  1. Nothing is written anywhere before Finish; leaving a page only checks it
//     and keeps the user on it with a balloon (or a message) when it fails.
//  2. Finish either leaves a complete "ZPDATA\<name>.ZPD" (every table and
//     index, the config row, the first rows and the founder as person 1) or
//     no file at all, and keeps the wizard open with the failure's message.
#include "framework/KColorLabel.h"
#include "framework/KGdi.h"
#include "framework/KString.h"
#include "framework/KWizard.h"
#include "textengine/PersonRecord.h"

#include <array>
#include <string>

class NewGenealogyWizard : public KWizard {
public:
    static constexpr int kPageCount = 9;
    enum Page { kWelcome, kName, kPoem, kWorkMode, kStyle, kLineage, kFounder, kFounderText, kDone };

    NewGenealogyWizard();
    ~NewGenealogyWizard() override;

    // Adds the nine pages and runs the wizard; true when a genealogy was made.
    bool Run();

    // The folder that holds "ZPDATA" (the program folder unless a test says
    // otherwise).
    void SetProgramFolder(const std::wstring& folder) { m_programFolder = folder; }
    const std::wstring& ProgramFolder() const { return m_programFolder; }

    // After a successful finish: the genealogy's name and the new file.
    const KString& GenealogyName() const { return m_name; }
    const std::wstring& GenealogyPath() const { return m_path; }

    // The file a name would be written to.
    std::wstring PathForName(const wchar_t* name) const;

protected:
    void OnInit(HWND dialog) override;
    void OnPageShow(int pageIndex, HWND page) override;
    INT_PTR PageProc(int pageIndex, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnHelp(int pageIndex) override;
    void OnNext(int pageIndex) override;
    bool OnFinish() override;

private:
    void InitPage(int pageIndex, HWND page);
    void ShowStyle(HWND page);
    void FillGenerationCombos(HWND page, const struct WizardStyle& style);
    void LayOutFounderTextPage(HWND page);
    bool ValidatePage(int pageIndex);
    bool CreateGenealogy();
    bool IsFamilyTreeMode() const;
    HWND Item(int pageIndex, int id) const;
    std::wstring ItemText(int pageIndex, int id) const;
    void SetPicture(HWND control, HBITMAP source, COLORREF background);

    std::array<KColorLabel, kPageCount> m_titles;
    KImageList m_styleIcons;
    KGdiObject m_textFont;
    KGdiObject m_sidePicture;
    KGdiObject m_pagePicture;
    KGdiObject m_preview;
    std::array<KGdiObject, kPageCount> m_pictureCopies;
    PersonRecord m_founder;
    int m_founderTextMode = -1;  // the work mode page 14 was laid out for
    int m_styleMode = -1;        // the work mode the style page was set up for
    KString m_name;
    std::wstring m_path;
    std::wstring m_programFolder;
};
