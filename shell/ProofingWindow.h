#pragma once
// The automatic-proofing window: an MDI child of the main frame that exists at
// most once, filled by the proofing form. The frame's pointer to it is
// cleared when its window is gone.
#include "shell/FormChildWindow.h"
#include "shell/ProofingForm.h"

struct GenealogySession;

class ProofingWindow : public FormChildWindow {
public:
    ProofingWindow(KMDIChildWnd** frameSlot, GenealogySession& session) : FormChildWindow(frameSlot), m_form(session) {}

    ProofingForm* Form() { return &m_form; }

protected:
    KFormView& FormView() override { return m_form; }
    bool CreateForm(HWND parent) override { return m_form.Create(parent); }

private:
    ProofingForm m_form;
};
