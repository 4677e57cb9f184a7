#pragma once
// The import window: an MDI child of the main frame that exists at most once.
// The frame's pointer to it is cleared when its window is gone. The import
// form fills it and cannot be made smaller than it was made.
#include "framework/KSingletonMDIChild.h"
#include "shell/ImportForm.h"

#include <memory>

struct GenealogySession;

class ImportWindow : public KSingletonMDIChild {
    K_DECLARE_MESSAGE_MAP()

public:
    ImportWindow(KMDIChildWnd** frameSlot, GenealogySession& session);
    ~ImportWindow() override;

    ImportForm* Form() const { return m_form.get(); }

protected:
    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;
    void RecalcLayout() override;

private:
    void OnFocus(WPARAM);
    LRESULT OnMinMaxInfo(WPARAM wParam, LPARAM lParam);
    void OnDestroyWindow();

    std::unique_ptr<ImportForm> m_form;
    SIZE m_minimum{0, 0};
};
