#pragma once
// The busy window an upgrade shows while it runs, for the code that version-
// checks genealogies (the direct start and the chooser's list): it appears
// only when a genealogy has to be brought up to date and goes when the object
// does or Close is called.
#include "framework/KBusyWnd.h"
#include "shell/data/GenealogyUpgrade.h"

class UpgradeBusyWindow : public UpgradeProgress {
public:
    void SetText(const wchar_t* text) override {
        if (!m_busy.Window())
            m_busy.Show(false, text);
        else
            m_busy.SetText(L"%s", text);
    }
    void Pump() override { m_busy.Pump(); }
    void Close() { m_busy.Close(); }

private:
    KBusyWnd m_busy;
};
