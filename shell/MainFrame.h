#pragma once
// The application's MDI frame: the menu, the toolbar and the MDI client in
// which every working window lives. It owns the three windows that exist at
// most once (import, proofing, data entry), paints the background picture
// behind the MDI children, sets its caption from the open genealogy and
// carries the message map of the main-menu commands.
#include "framework/KMDIWnd.h"
#include "framework/KString.h"
#include "shell/RecordLists.h"
#include "shell/ResultWindow.h"

#include <vector>
#include <memory>

class EntryFormHost;
struct GenealogySession;

// The windows that exist at most once; each has its pointer in the frame.
enum class SingletonKind { Import, Proofing, DataEntry };

class MainFrame : public KMDIFrameWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    // session: the open genealogy of the run (it outlives the frame); the
    // frame hands it to its commands and windows.
    explicit MainFrame(GenealogySession& session);
    ~MainFrame() override;

    GenealogySession& Session() const { return m_session; }

    // The frame of this run (null before it is made and after it is gone).
    static MainFrame* Instance();

    // (Re)builds menu and toolbar for the current work mode: the version item,
    // and the items and buttons 40044, 40068 and 40132 removed.
    void SetUpMenus(bool reload);
    // Destroys every result window, then the proofing, import and entry windows.
    void CloseAllChildren();
    // Activates the window of the kind when it exists; otherwise makes it and
    // maximises it (commands 40001, 40019, 40094).
    void ActivateOrCreateSingleton(SingletonKind kind);
    KMDIChildWnd* Singleton(SingletonKind kind) const;
    // A new result window of the kind titled "查找资料", maximised when it is the
    // first one, appended to the result windows; null when it cannot be made.
    ResultWindow* CreateResultWindow(int kind);
    ResultWindowList& ResultWindows() { return m_resultWindows; }
    // The active MDI child when it is a result window, else null.
    ResultWindow* ActiveResultWindow() const;
    // Command 40010 (and the page analysis of the print-volume dialog with a
    // clause): 1 when a find-result window is shown.
    int FindRecords(const wchar_t* whereClause, bool newWindow);
    // Kinds 1 to 4 of the record lists.
    void OpenListWindow(int kind);
    // Persons changed under the open lists: every result window follows the
    // moved record numbers and rereads its rows; when numbers moved, the
    // entry form's tree follows them too and the proofing window, whose
    // problem list holds record numbers of its own, is closed.
    void PersonsChanged(const std::vector<PersonIdShift>& shifts);
    // "翎帆宗谱管理 -【name】".
    void SetTitleFromGenealogy();
    // "翎帆宗谱管理 -【name（volume）】".
    void SetTitleWithVolume();
    // Dialog 280 on the open genealogy's volumes; OK makes the chosen volume
    // current, closes the working windows of the old one and shows it in the
    // caption. Returns the dialog's result.
    int ChooseVolume(bool cancelDisabled);
    // Chooses and opens the genealogy to start with; true when one is open.
    bool OpenInitialGenealogy();

    // The frame's resource ids for the current work mode.
    UINT FrameResourceId() const;
    UINT ToolBarBitmapId() const;

    bool PreCreateWindow(CREATESTRUCTW& cs) override;

    KMDIChildWnd* importWindow = nullptr;
    KMDIChildWnd* proofingWindow = nullptr;
    KMDIChildWnd* entryWindow = nullptr;

private:
    LRESULT OnCreate(LPARAM lParam);
    void OnDestroyFrame();
    KMDIChildWnd** SingletonSlot(SingletonKind kind);
    void OnUpdateAlways(KCmdUI* ui);
    void OnUpdateFamilyTree(KCmdUI* ui);

    // File (MainFrameFileCommands.cpp)
    void OnImport() { ActivateOrCreateSingleton(SingletonKind::Import); }
    void OnOpenVolume();
    void OnExportZpDocument();
    void OnExit();
    // 打印预览: the persons without a lineage given one, the volume chosen in
    // the print-volume dialog, and the book of that volume previewed.
    void OnPrintPreview();
    // 纸张设置: the book's page set-up; a change leaves the stored page links stale.
    void OnPageSetup();
    // Records (MainFrameRecordCommands.cpp)
    void OnEnterRecords() { ActivateOrCreateSingleton(SingletonKind::DataEntry); }
    void OnUpdateRecordCommand(KCmdUI* ui);
    void OnUpdateProfessionalRecordCommand(KCmdUI* ui);
    void OnUpdateProfessional(KCmdUI* ui);
    void OnModifyRecord();
    void OnDeleteRecord();
    void OnSplitLineage();
    void OnCorrectLineage();
    void OnDateTable();
    void OnFindRecords() { FindRecords(nullptr, false); }
    void OnFullTextSearch() { OpenListWindow(3); }
    void OnListDetailLinks() { OpenListWindow(4); }
    void OnListSameName() { OpenListWindow(1); }
    void OnListUnusualCharacters() { OpenListWindow(2); }
    void OnListColumns();
    // Runs the statement into a window of the kind: a new one when asked or
    // when none exists, else the most recent one. False after a message.
    bool ShowRecordList(int kind, const RecordListQuery& query, bool newWindow);
    // Genealogy (MainFrameGenealogyCommands.cpp)
    void OnSwitchGenealogy();
    void OnAddGenealogy();
    void OnSetPassword();
    void OnProofing() { ActivateOrCreateSingleton(SingletonKind::Proofing); }
    void OnLineageChart();
    // 行几信息管理: dialog 226 on the current person table, the record editor
    // behind a double click.
    void OnSiblingOrders();
    // 世系管理 (F11): dialog 177 on the open genealogy's lineage set.
    void OnLineageManager();
    // 版面设置: the layout-settings sheet on a copy of the record; OK stores
    // the copy, resetting the page links when pagination can change.
    void OnPageLayout();
    // Tools and help (MainFrameToolsCommands.cpp)
    void OnWebSite();
    void OnOnlineHelp();
    void OnFeedback();
    void OnOnlineUpdate();

    GenealogySession& m_session;
    HMENU m_menu = nullptr;
    ResultWindowList m_resultWindows;
};

// The entry form's host on the open genealogy (null in the family-tree work
// mode, whose form comes with the volumes).
std::unique_ptr<EntryFormHost> MakeEntryFormHost(GenealogySession& session);

// Maximises an MDI child with the system's minimise/maximise animation off
// for the moment (it is switched on again when it was on).
void MaximizeWithoutAnimation(HWND mdiClient, HWND child);

// The version item's text: "版本号: 7.1 Build 20120215".
KString VersionItemText();

// The start from the main frame to the end of the message loop: the frame
// object, the genealogy to start with (the password prompt is dialog 185),
// the frame window of the work mode with its menus, shown maximised, and the
// message loop. False when no genealogy opened or the window could not be
// made (the program then ends without a message).
bool RunMainFrame(GenealogySession& session);
