#pragma once
// The import window's form (129): choosing and opening an exchange document,
// the source tree of what it still holds with the text pane of the selected
// item, and the buttons that act on the tree.
//
// Invariants:
//  1. Every failure of an opening ends with no document open: the connection
//     closed, the source tree empty, no path, every button but 2076 disabled.
//  2. The document stays open on the form's own connection while its records
//     are shown, so that later work can rewrite it.
#include "framework/KDatabase.h"
#include "framework/KFormView.h"
#include "framework/KString.h"
#include "framework/KToolTip.h"
#include "shell/ImportSource.h"

#include <string>
#include <vector>

struct GenealogySession;

class ImportForm : public KFormView {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit ImportForm(GenealogySession& session);
    ~ImportForm() override;

    bool Create(HWND parent);

    // Button 2076: the open dialog, then the opening.
    void ChooseFile();
    // True when the file was opened and its records shown.
    bool OpenZpDocument(const wchar_t* path);

    const KString& OpenedPath() const { return m_path; }
    bool HasDocument() const { return m_document.IsOpen(); }
    const ImportSourceTree& Source() const { return m_source; }
    bool IsListDocument() const { return m_sushiMode != 0; }
    const std::wstring& VolumeName() const { return m_volumeName; }

protected:
    bool OnInitDialog() override;

private:
    void OnChooseFile() { ChooseFile(); }
    void OnDestroyForm();
    void OnSourceSelectionChanged(NMHDR* header, LRESULT* result);
    void Forget();
    void EnableTreeButtons(bool enable);
    void FillSourceTree();
    // Button 2199: saves a list document's lines, expands a tree document's items.
    void SetExpandOrSave(bool saveList);
    std::wstring HeaderText(const ImportSourceNode& node) const;
    void Warn(const wchar_t* text) const;

    GenealogySession& m_session;
    KDatabase m_document;
    KString m_path;
    int m_laopuMode = 0;
    int m_sushiMode = 0;
    int m_volumeId = -1;
    std::wstring m_volumeName;
    ImportSourceTree m_source;
    KToolTip m_tips;
    std::vector<HICON> m_icons;
};
