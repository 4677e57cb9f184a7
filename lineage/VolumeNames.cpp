/*
 * Reads volume names from BOOKID, either one by id or all of the current type into a combo box.
 * The type is worked out anew for each fill from the database and the layout settings, so a combo
 * follows a change of mode only when it is filled again. Item data carries the bkid, with 0 for
 * the optional first entry.
 */
#include "lineage/VolumeNames.h"

#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KString.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

#include <cwchar>

int CurrentVolumeType(KDatabase& db, const LayoutSettings& layout) {
    const bool oldBook = db.TableExists(L"tblYuanXi") && layout.Get(layout::kOldGenealogyMode);
    return oldBook ? 1 : 2;
}

std::wstring GetVolumeName(KDatabase& db, int bkid) {
    // Holds 33 UTF-16 units and the terminator.
    wchar_t buffer[34];
    buffer[0] = L'\0';
    const KStatement stmt(db.Prepare(L"SELECT name FROM [BOOKID] WHERE bkid=?1"));
    if (!stmt) return buffer;
    KDatabase::BindInt(stmt.Get(), 1, bkid);
    if (sqlite3_step(stmt.Get()) == SQLITE_ROW) {
        const auto* name = static_cast<const wchar_t*>(sqlite3_column_text16(stmt.Get(), 0));
        // The byte count is asked for after the UTF-16 text, so it measures that form: 80 bytes
        // are 40 units, of which 33 are kept. A NULL name has 0 bytes, so take is 0 and the
        // pointer is never read.
        const int length = sqlite3_column_bytes16(stmt.Get(), 0) / static_cast<int>(sizeof(wchar_t));
        int take = length < 33 ? length : 33;
        // A high surrogate as the last kept unit would stand without its pair.
        if (take == 33 && length > 33 && name[32] >= 0xD800 && name[32] <= 0xDBFF) take = 32;
        if (name) wmemcpy(buffer, name, static_cast<size_t>(take));
        buffer[name ? take : 0] = L'\0';
    }
    return buffer;
}

void FillVolumeCombo(KDatabase& db, const LayoutSettings& layout, HWND combo, const wchar_t* firstItem,
                     int selectBkid) {
    if (!combo) return;
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (firstItem) {
        const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(firstItem));
        ::SendMessageW(combo, CB_SETITEMDATA, item, 0);
        if (selectBkid == 0) ::SendMessageW(combo, CB_SETCURSEL, item, 0);
    }
    if (const KStatement stmt{db.Prepare(L"SELECT bkid,name FROM [BOOKID] WHERE type=?1 ORDER BY bkord")}) {
        KDatabase::BindInt(stmt.Get(), 1, CurrentVolumeType(db, layout));
        while (sqlite3_step(stmt.Get()) == SQLITE_ROW) {
            const int bkid = sqlite3_column_int(stmt.Get(), 0);
            const auto* name = static_cast<const wchar_t*>(sqlite3_column_text16(stmt.Get(), 1));
            const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : L""));
            // A negative result is an error code, not an index, so no bkid may be attached to it
            // or selected by it.
            if (item < 0) continue;
            ::SendMessageW(combo, CB_SETITEMDATA, item, bkid);
            // When the first entry was chosen by selectBkid 0, a volume whose bkid is 0 must not
            // take the selection from it.
            if (bkid == selectBkid && !(firstItem && selectBkid == 0)) ::SendMessageW(combo, CB_SETCURSEL, item, 0);
        }
    }
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(combo, nullptr, TRUE);
}
