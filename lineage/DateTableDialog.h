#pragma once
// Dialog 151 "生殁日期表": a person's birth and death dates beside those of
// four generations of his family (grandfather; father with his brothers and
// sisters; the person with his; the person's children), each with the
// spouses, their years, the age at death and the difference in birth years
// to the generation above. A double click opens the record editor on the
// row's person and fills the table again after a save.
#include "framework/KDialog.h"
#include "framework/KTreeList.h"
#include "textengine/LifeDates.h"
#include "textengine/LinkingContext.h"

struct PersonRecord;

class DateTableDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    DateTableDialog(const LinkingContext& context, int personId);
    int Run();

    bool OnInitDialog(LPARAM initParam) override;

    // The groups of the table, in their order.
    enum Group { kGrandparents = 0, kParents = 1, kSiblings = 2, kChildren = 3 };

    KTreeList& Table() { return m_table; }
    int FatherId() const { return m_fatherId; }
    int GrandfatherId() const { return m_grandfatherId; }

private:
    void Fill();
    void AddRows(int group, const wchar_t* where);
    void AddPersonRows(const PersonRecord& record, int group);
    void OnDoubleClick(NMHDR* header, LRESULT* result);

    LinkingContext m_context;
    int m_personId;
    int m_fatherId = -1;
    int m_grandfatherId = -1;
    LifeDates m_grandfatherDates, m_fatherDates, m_personDates;
    KTreeList m_table;
};
