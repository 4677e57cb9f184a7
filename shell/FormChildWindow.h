#pragma once
// A singleton MDI child of the main frame whose client area is one form view:
// the form fills the client area, takes the focus given to the window, is
// destroyed with it, and the window cannot be made smaller than the form was
// made.
#include "framework/KFormView.h"
#include "framework/KSingletonMDIChild.h"

class FormChildWindow : public KSingletonMDIChild {
    K_DECLARE_MESSAGE_MAP()

public:
    using KSingletonMDIChild::KSingletonMDIChild;

protected:
    // The form, made as a child of the window by OnCreateClient.
    virtual KFormView& FormView() = 0;
    virtual bool CreateForm(HWND parent) = 0;

    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;
    void RecalcLayout() override;

private:
    void OnFocus(WPARAM);
    LRESULT OnMinMaxInfo(WPARAM wParam, LPARAM lParam);
    void OnDestroyWindow();

    SIZE m_minimum{0, 0};
};
