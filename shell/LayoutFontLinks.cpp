/*
 * Runs the font rows of a sheet page: Attach() has to come first, as it stores the row table that
 * Choose() searches when a link is clicked.
 */
#include "shell/LayoutFontLinks.h"

#include "settings/FontSettingsDialog.h"
#include "settings/LayoutSettings.h"
#include "shell/ShellResources.h"

// The table is kept by pointer, not copied, so it must stay alive as long as Choose() may be
// called.
void LayoutFontLinks::Attach(HWND page, const FontLinkRow* rows, std::size_t count, const LayoutSettings& record) {
    m_rows = rows;
    m_count = count;
    // Drops the links of an earlier call before new ones are made.
    m_links.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (HWND link = ::GetDlgItem(page, rows[i].link)) {
            auto made = std::make_unique<KHyperLink>();
            made->SetNotifyMessage(KM_LS_FONT_LINK);
            made->SetAutoSize(false);
            made->SubclassWindow(link, KWindowBase::kPlainObject);
            m_links.push_back(std::move(made));
        }
        ::SetDlgItemTextW(page, rows[i].label, FormatFontText(record.Get(rows[i].font)).c_str());
    }
}

bool LayoutFontLinks::Choose(HWND page, int link, LayoutSettings& record) const {
    for (std::size_t i = 0; i < m_count; ++i) {
        const FontLinkRow& row = m_rows[i];
        if (row.link != link) continue;
        FontSettingsDialog dialog(row.title, record.Get(row.font));
        if (dialog.Run() == IDOK) {
            record.Set(row.font, dialog.Font());
            ::SetDlgItemTextW(page, row.label, FormatFontText(dialog.Font()).c_str());
        }
        // True after a cancel as well: it tells that the link belongs to this table, not that the
        // font changed.
        return true;
    }
    return false;
}
