#pragma once
// Adding a lineage row to 原系表 of an exchange document. Both programs run it
// on a template of their own holding the controls IDC_ZP_LINEAGE_*
// (entry/EntryResources.h); they differ in when the start generation is
// asked, when a row may be added at all, how the name text is packed and how
// the edits are filtered.
#include "framework/KDialog.h"

#include <string>

class KDatabase;

// The parts of the lineage name text as typed into the dialog.
struct ZpLineageTyped {
    std::wstring name, marginTitle, topBarTitle, residence, prefix, suffix;
};

// The parts of a program's lineage name text from what was typed: the name
// is also the chart name and both table-of-contents titles.
template <class NameParts>
NameParts LineageNamePartsFrom(const ZpLineageTyped& typed) {
    NameParts parts;
    parts.name = parts.chartName = parts.tocTitle = parts.chartTocTitle = typed.name;
    parts.marginTitle = typed.marginTitle;
    parts.topBarTitle = typed.topBarTitle;
    parts.residence = typed.residence;
    parts.prefix = typed.prefix;
    parts.suffix = typed.suffix;
    return parts;
}

class ZpLineageDialog : public KDialog {
public:
    // document: the open exchange document; volume: 卷号 of the new row.
    ZpLineageDialog(KDatabase& document, int volume) : m_document(document), m_volume(volume) {}

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // After IDOK: 编号 of the new row, its start generation (世号) and its
    // packed 世系名称.
    int lineageNumber = 0;
    int startGeneration = 0;
    std::wstring packedName;

protected:
    // Whether the start generation is asked: its edit and label enabled and a
    // number above 0 required. Otherwise the row's 世号 is 0.
    virtual bool AsksStartGeneration() const = 0;
    // The number typed into the start-generation edit; 0 or less for none.
    virtual int TypedStartGeneration() const = 0;
    // Whether the row may be written at all; when not, OK fails as an insert
    // that failed does.
    virtual bool MayAddRow() const = 0;
    // Whether an empty name is refused at the name edit.
    virtual bool RequiresName() const { return false; }
    // 世系名称 of the row from the typed parts.
    virtual std::wstring PackName(const ZpLineageTyped& typed) const = 0;
    // The input filter of one text edit (all but the start generation);
    // InstallEditFilter with kPlainPunctuation unless a program filters its own way.
    virtual void FilterEdit(HWND edit);

    std::wstring ItemText(int id) const;

private:
    KDatabase& m_document;
    int m_volume;
};
