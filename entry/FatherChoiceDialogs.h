#pragma once
// The dialogs through which the father search asks the user: choosing the
// father when no stored record fits the text (123 "请选择正确的父辈"), and
// making the father's list and the typed name agree (124). They run inside
// the insertion's unit of work: 124's rewrite of the father's list is kept
// only when the whole insertion succeeds; Cancel changes nothing.
#include "entry/EntryResources.h"
#include "framework/KDialog.h"
#include "framework/KGdi.h"
#include "framework/KString.h"

#include <functional>
#include <string>
#include <vector>

struct LinkingContext;
struct PersonRecord;

class ChooseFatherDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // fatherGeneration: the father's sb_shi as stored, -1 when not known (the
    // generation poem may then tell it).
    ChooseFatherDialog(const LinkingContext& context, PersonRecord* parsed, int volumeA, int volumeB,
                       int fatherGeneration);

    int Run() { return DoModal(IDD_CHOOSE_FATHER); }
    bool OnInitDialog() override;
    void OnOK() override;

    // After IDOK: the chosen father's sb_id.
    int chosenFather = 0;
    // The record editor a double click opens on a candidate (true when it
    // saved); the preview is composed again after a save. None: a double
    // click only selects.
    std::function<bool(int personId)> editPerson;

    struct Candidate {
        int id;
        bool needsRename;
    };
    const std::vector<Candidate>& Candidates() const { return m_candidates; }
    // The stored generation the lists were limited to, -1 for none.
    int ListedGeneration() const { return m_generation; }

private:
    void OnSelectionChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void ShowSelectedPreview();
    void OnDestroyDialog();
    HBRUSH OnColor(HDC dc, HWND control, UINT type);
    void AddCandidate(int id, const std::wstring& fatherOf, const std::wstring& columnText, bool needsRename);
    // from: the person table as p, joined with the lineages when volumes
    // limit the search; where: the conditions after the match.
    void ListNamingFathers(const std::wstring& from, const std::wstring& where);
    void ListNamesakes(const std::wstring& from, const std::wstring& where);

    const LinkingContext& m_context;
    PersonRecord* m_person;
    int m_volumeA, m_volumeB;
    int m_generation;
    std::vector<Candidate> m_candidates;
    KGdiObject m_headerFont, m_previewFont, m_brush;
    bool m_holdsRules = false;
};

class ChildRenameDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    ChildRenameDialog(const LinkingContext& context, int fatherId, PersonRecord* parsed);

    int Run() { return DoModal(IDD_CHILD_RENAME); }
    bool OnInitDialog() override;
    void OnOK() override;

    // The entries listed, each with the index of its column.
    struct Entry {
        std::wstring name;
        int column;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    void OnUseTyped();
    void OnUseListed();
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);

    const LinkingContext& m_context;
    int m_fatherId;
    PersonRecord* m_person;
    std::vector<std::wstring> m_columns;  // the column names of the relation code
    std::vector<std::wstring> m_texts;    // the father's text of each
    std::vector<Entry> m_entries;
};

// Replaces the name of the list entry (the text between slashes, before its
// note) with replacement; no other entry changes, even one that begins with
// the same characters. False when the list has no such entry.
bool ReplaceListEntry(std::wstring& list, const std::wstring& entry, const std::wstring& replacement, bool daughters);
