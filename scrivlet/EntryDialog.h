#pragma once
// What the entry program's two entry dialogs share: the title with the data
// file and volume, the photo buffers of the next record, the current lineage
// and its combo 2038 with button 2085, the filter check boxes 2158 and 2159,
// the light-yellow lists and preview, and the close of the data file when
// the window goes.
#include "framework/KBuffer.h"
#include "framework/KFormView.h"
#include "framework/KGdi.h"
#include "framework/KString.h"

class KDatabase;

inline constexpr COLORREF kEntryBackground = RGB(255, 255, 225);

class EntryDialog : public KFormView {
    K_DECLARE_MESSAGE_MAP()

public:
    // Adds a lineage to combo 2038, selects it and makes it current (also used
    // by the edit dialog for a lineage added there).
    void AddLineageEntry(int id, int startGeneration, const KString& packedName);
    int CurrentLineage() const { return m_currentLineage; }

protected:
    KDatabase& Db() const;
    const wchar_t* Volume() const;
    void InitEntryDialog();
    // The text a lineage shows in this dialog's combo.
    virtual KString LineageText(int startGeneration, const KString& packedName) const;
    // With the lineage choice on and no current lineage: the message, and false.
    bool HasLineageOrSay() const;
    void ClearPhotos();
    HWND Item(int id) const { return ::GetDlgItem(Hwnd(), id); }

    KBuffer m_photo1, m_photo2;
    int m_currentLineage = -1;
    KGdiObject m_font;
    KGdiObject m_brush;

private:
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
    void OnDestroy();
    void OnPhotos();
    void OnAddLineage();
    void OnLineageChosen();
    void OnNumerals();
    void OnNoBlanks();
};

// The lineage's label in LineageGroupMode, "【12－16世】name", or its plain name.
KString LineageLabel(int startGeneration, const KString& packedName);
// The plain name of a packed lineage name (the text before its first delimited part).
KString LineagePlainName(const KString& packedName);
