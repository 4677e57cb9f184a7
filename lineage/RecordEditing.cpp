/*
 * Runs the modal person editor and, once it has saved, passes the record on to the text window and
 * to the caller's copy.
 */
#include "lineage/RecordEditing.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "lineage/PersonEditDialog.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/Composer.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRows.h"

int EditPersonRecord(const LinkingContext& context, int personId, HWND textWindow, PersonRecord* out, bool withName) {
    PersonEditDialog dialog(context);
    // On any result but IDOK neither textWindow nor out is touched, so callers must check the
    // return value before they read out.
    if (dialog.Run(personId) != IDOK) return 0;
    const PersonRecord& saved = dialog.Record();
    if (textWindow) {
        const std::wstring name = DisplayNameOf(saved.sb_min.GetString());
        const std::wstring text = ComposeRecordPreview(context, saved);
        ::SetWindowTextW(textWindow, (withName ? name + L"\r\n" + text : L"【" + name + L"】" + text).c_str());
    }
    if (out) *out = saved;
    return 1;
}
