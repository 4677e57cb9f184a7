#include "lineage/RecordEditing.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "lineage/PersonEditDialog.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/Composer.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRows.h"

PersonReadContext PersonReadContextFor(const LinkingContext& context) {
    PersonReadContext read;
    read.db = context.db;
    read.table = context.table;
    read.familyTreeMode = context.familyTreeMode;
    read.youngestWords = LayoutSettings::Current().Get(layout::kYoungestChildWords);
    return read;
}

KString ComposePreviewText(const LinkingContext& context, const PersonRecord& record) {
    ComposeOptions options(LayoutSettings::Current(), context.familyTreeMode);
    options.person = &record;
    options.LoadNameOrder(*context.db);
    KString text;
    ComposeGenealogyText(text, &options);
    return text;
}

int EditPersonRecord(const LinkingContext& context, int personId, HWND textWindow, PersonRecord* out, bool withName) {
    PersonEditDialog dialog(context);
    if (dialog.Run(personId) != IDOK) return 0;
    const PersonRecord& saved = dialog.Record();
    if (textWindow) {
        KString name;
        DisplayName(name, saved.sb_min);
        const KString text = ComposePreviewText(context, saved);
        ::SetWindowTextW(textWindow, withName ? name + L"\r\n" + text : KString(L"【") + name + L"】" + text);
    }
    if (out) *out = saved;
    return 1;
}

void ShowNamedPersonText(const LinkingContext& context, int personId, HWND window) {
    KRecordset row(context.db);
    if (personId <= 0 || !row.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", context.Table().c_str(), personId) ||
        row.IsEOF()) {
        ::SetWindowTextW(window, L"");
        return;
    }
    PersonRecord record;
    ReadPersonRecord(row, &record, false, PersonReadContextFor(context));
    KString name;
    DisplayName(name, record.sb_min);
    ::SetWindowTextW(window, KString(L"【") + name + L"】" + ComposePreviewText(context, record));
}
