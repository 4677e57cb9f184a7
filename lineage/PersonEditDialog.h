#pragma once
// The record editor "修改资料" (dialog 119, 284 in the family-tree work
// mode): one stored person corrected in place. OK writes the whole row in one
// statement and, in the professional work mode, carries a new name or a
// changed children list over to the father's row, the children's rows and
// the lineage names (RecordCarryOver.h).
//
// Invariants:
//  1. A save is one unit of work (a transaction, or a savepoint inside the
//     caller's): it completes, or leaves the genealogy exactly as it was; a
//     refused or failed save keeps the dialog open.
//  2. The dialog ends with IDOK only after a save that was kept.
//  3. The photos keep their stored bytes unless the user changed them
//     (EntryPhotos.h).
#include "entry/EntryPhotos.h"
#include "framework/KDialog.h"
#include "framework/KString.h"
#include "lineage/RecordCarryOver.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"

class PersonEditDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    explicit PersonEditDialog(const LinkingContext& context);

    // Reads the person and runs the dialog (template 284 in the family-tree
    // work mode, else 119); findText, when given, is selected in the text.
    // IDOK when saved, IDCANCEL, 0 when the person's row is not there.
    int Run(int personId, const wchar_t* findText = nullptr);

    // The record as saved (after IDOK) or as read.
    const PersonRecord& Record() const { return record; }

    bool OnInitDialog(LPARAM initParam) override;
    void OnOK() override;

    // The text after the first occurrence of opening up to the next closing
    // (or to the end); empty when opening does not occur.
    static KString ExtractMarkedText(const KString& text, const wchar_t* opening, const wchar_t* closing);

private:
    void OnToggleHonorific();
    void OnTextChanged();
    void OnDigitsOption();
    void OnBlanksOption();
    void OnEntryOption(int bit, unsigned flag, int checkBox);
    void OnUpload1() { m_photos.Upload(0); }
    void OnUpload2() { m_photos.Upload(1); }
    void OnDelete1() { m_photos.Remove(0); }
    void OnDelete2() { m_photos.Remove(1); }
    void OnKeep1() { m_photos.KeepPlace(0); }
    void OnKeep2() { m_photos.KeepPlace(1); }

    void ShowFatherAndRelation();
    bool SaveRecordEdit();
    bool SaveFamilyTreeRecordEdit();
    // Steps of SaveRecordEdit, each false after it showed why.
    bool ReadBoxesAndParse(const ChildLists& before, ChildLists& after);
    bool SettleFatherAndRelation();
    bool StorePhotosAndSpacing();
    bool UpdateRow();
    bool PersonStillStored();
    void Fail(const wchar_t* message);
    KString Box(int id) const;
    bool FamilyTreeModeNow();

    PersonRecord record;
    int honorificAddMode = 0;
    int relationEditable = 0;
    KString oldListSignature;
    KString oldChildNames;

    LinkingContext m_context;
    int m_personId = -1;
    bool m_familyTree = false;
    KString m_findText;
    KString m_storedHangji;
    int m_storedShixu = 0;
    PhotoSlots m_photos;
    bool m_colouring = false;
};

// The message of a row update that failed.
extern const wchar_t kDatabaseUpdateFailedMessage[];
