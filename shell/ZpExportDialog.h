#pragma once
// 导出到翎帆宗谱专用文档 (241): the volumes and front-matter kinds of the open
// genealogy to write into a new exchange document, and where. Its OK runs an
// export and leaves the dialog open for the next one; 关闭 ends it.
#include "framework/KCheckListBox.h"
#include "framework/KDialog.h"
#include "framework/KHyperLink.h"
#include "framework/KString.h"
#include "shell/ZpExport.h"

struct GenealogySession;

class ZpExportDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit ZpExportDialog(GenealogySession& session) : m_session(session) {}
    int Run();

    const KString& TargetPath() const { return m_path; }
    // The choice as the controls stand now.
    ZpExportChoice Choice() const;

protected:
    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

private:
    void FillVolumes();
    void EnableFrontMatter();
    void OnChooseTarget();
    LRESULT OnLinkClicked(WPARAM id, LPARAM);
    void ExportZpDocument();

    GenealogySession& m_session;
    KString m_path;
    KCheckListBox m_volumes;
    KHyperLink m_checkAll;
    KHyperLink m_checkNone;
};
