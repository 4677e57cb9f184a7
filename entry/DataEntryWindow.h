#pragma once
// The data-entry window: an MDI child of the main frame that exists at most
// once (string 106 "录入资料"). The frame's pointer to it is cleared when its
// window is gone. It fills its client area with the entry form and carries
// the record commands of the form's member tree.
//
// The selected person is the one thing other windows ask of it
// (SelectedPersonId); the record commands act on it only while the member
// tree has the focus.
#include "entry/DataEntryDialog.h"
#include "entry/EntryFormHost.h"
#include "framework/KSingletonMDIChild.h"

#include <memory>

// The main-menu record commands the window carries (the frame's ids).
inline constexpr UINT kRecordEditCommand = 40008;
inline constexpr UINT kRecordCorrectLineageCommand = 40009;
inline constexpr UINT kRecordDateTableCommand = 40034;
inline constexpr UINT kRecordDeleteCommand = 40048;
inline constexpr UINT kRecordSplitLineageCommand = 40093;

class DataEntryWindow : public KSingletonMDIChild {
    K_DECLARE_MESSAGE_MAP()

public:
    // The window owns the host; the form is made when the window is.
    DataEntryWindow(KMDIChildWnd** frameSlot, std::unique_ptr<EntryFormHost> host);
    ~DataEntryWindow() override;

    DataEntryDialog* Form() const { return m_form.get(); }
    // The person of the form's selected tree item, -1 without one.
    int SelectedPersonId() const;

protected:
    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;
    void RecalcLayout() override;

private:
    void OnFocus(WPARAM);
    LRESULT OnMinMaxInfo(WPARAM wParam, LPARAM lParam);
    void OnDestroyWindow();
    bool TreeCommandReady() const;
    void OnEditRecord();
    void OnDeleteRecord();
    void OnDateTable();
    void OnCorrectLineage();
    void OnSplitLineage();
    void OnUpdateEditRecord(KCmdUI* ui);
    void OnUpdateTreeCommand(KCmdUI* ui);
    void OnUpdateSplitLineage(KCmdUI* ui);

    std::unique_ptr<EntryFormHost> m_host;
    std::unique_ptr<DataEntryDialog> m_form;
};
