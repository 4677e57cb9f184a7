#pragma once
// "谱文预览窗口" (dialog 150): a small modeless window that shows one person's
// composed text below his line of ancestors and opens the record editor on
// him. Its owner keeps the object and shows in it the person of its selected
// row; closing the window destroys only the window, and the next ShowPerson
// makes it again.
#include "framework/KColorLabel.h"
#include "framework/KDialog.h"
#include "framework/KGdi.h"
#include "textengine/LinkingContext.h"

// The warning for a person who is not there.
extern const wchar_t kPreviewMissingMessage[];

class TextPreviewDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit TextPreviewDialog(const LinkingContext& context);
    ~TextPreviewDialog() override;

    // Shows the person (the window is made when it does not exist); a person
    // who is not there is reported and changes nothing.
    void ShowPerson(HWND owner, const wchar_t* caption, int personId);
    // Empties the text and the ancestor line and disables 修改资料.
    void Clear();

    bool OnInitDialog(LPARAM initParam) override;
    void OnCancel() override;

    int PersonId() const { return m_personId; }

private:
    void OnDestroyWindow();
    HBRUSH OnControlColour(HDC dc, HWND control, UINT kind);
    void OnEditCommand();
    void ShowText(const struct PersonRecord& record);

    LinkingContext m_context;
    int m_personId = -1;
    KGdiObject m_brush;
    KGdiObject m_font;
    KColorLabel m_ancestors;
    bool m_holdsRules = false;
};
