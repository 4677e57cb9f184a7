#pragma once
// The entry form's host in the professional work mode: the open genealogy's
// LinkingContext with the user's dialogs and the block lineage assignment as
// its seams, and the lineage library's operations behind the form's commands.
#include "entry/EntryFormHost.h"
#include "lineage/LineageTitles.h"
#include "lineage/UserLinkingDialogs.h"

#include <functional>
#include <memory>

// 修正世系 of one stored person as one unit of work, with the user's dialogs
// (146 and the questions it asks) and the block lineage assignment as the
// context's seams: the new father's id, 0 when nothing changed (the database
// is then as it was). findDialog: the program's in-list find dialog for 146's
// 查找.
int CorrectLineageAsUser(const LinkingContext& context, int personId,
                         std::function<int(HWND, int, int, int)> findDialog = {});

class EntryLineageHost : public EntryFormHost {
public:
    // context: the open genealogy as read (its seams are replaced).
    explicit EntryLineageHost(const LinkingContext& context);
    ~EntryLineageHost() override;

    LinkingContext& Context() override { return m_context; }
    void FillVolumeCombo(HWND combo, const wchar_t* firstItem, int selectBkid) override;
    std::wstring VolumeName(int bkid) override;
    std::wstring LineageLabel(int volumeId, int startGeneration, const std::wstring& packedName) override;
    bool AddVolume(HWND owner, int* volumeId, std::wstring* name) override;
    bool AddLineage(HWND owner, AddedLineage* added) override;
    bool DeletePerson(int personId) override;
    int CorrectLineage(int personId) override;
    bool CanSplitLineage() const override { return false; }
    void SplitLineage(int) override {}
    bool CanEditRecords() const override { return true; }
    bool EditPerson(int personId, PersonRecord* saved) override;
    void ShowDateTable(int personId) override;
    bool SetEntryFormOptions(std::uint8_t options) override;
    void RunFindDialog(HWND owner, int position, int restartPosition, int notFoundValue) override;

    // The frame's in-list find dialog (it lives above this library).
    using FindDialogRunner = std::function<int(HWND owner, int position, int restartPosition, int notFoundValue)>;
    void SetFindDialogRunner(FindDialogRunner runner) {
        m_dialogs.findDialog = runner;
        m_findDialog = std::move(runner);
    }

private:
    LinkingContext m_context;
    UserLinkingDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
    FindDialogRunner m_findDialog;
};
