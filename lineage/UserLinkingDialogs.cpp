/*
 * Turns each question of the father search into one modal dialog or message box and hands the
 * answer back as a plain value. The dialogs are locals that live for one call, and a cancelled one
 * gives 0 or false, while AskSiblingRank reports cancelling as an answer of its own. Where a
 * dialog may change the person, it works on a copy, and just sb_min is taken over after IDOK.
 */
#include "lineage/UserLinkingDialogs.h"

#include "entry/FatherChoiceDialogs.h"
#include "framework/KMessageBox.h"
#include "framework/KSystem.h"
#include "lineage/LineageCorrectionDialogs.h"
#include "lineage/RecordEditing.h"

#include <cstdint>

int UserLinkingDialogs::ChooseFather(const LinkingContext& context, const PersonRecord& person, int volumeA,
                                     int volumeB, int fatherGeneration) {
    // Behind the choice dialog 124 may make the typed name the father's list
    // entry; the search goes on with that name (as after RenameChild), and
    // with the record untouched when the user cancelled.
    PersonRecord working = person;
    ChooseFatherDialog dialog(context, &working, volumeA, volumeB, fatherGeneration);
    // Tells the dialog whether the edit succeeded: any result of EditPersonRecord other than 1
    // counts as no. The context is captured by reference, so the callback must not outlive this
    // call.
    dialog.editPerson = [&context](int personId) {
        return EditPersonRecord(context, personId, nullptr, nullptr, false) == 1;
    };
    if (dialog.Run() != IDOK) return 0;
    // Writes through a const reference, so the caller's record must not itself be a const object.
    // Other changes to the copy are dropped.
    const_cast<PersonRecord&>(person).sb_min = working.sb_min;
    return dialog.chosenFather;
}

bool UserLinkingDialogs::RenameChild(const LinkingContext& context, int fatherId, PersonRecord* person) {
    PersonRecord working = *person;
    ChildRenameDialog dialog(context, fatherId, &working);
    if (dialog.Run() != IDOK) return false;
    person->sb_min = working.sb_min;
    return true;
}

int UserLinkingDialogs::BindSameName(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                                     const PersonRecord& person) {
    BindSameNameDialog dialog(context, candidates, person.sb_min.GetString());
    return dialog.Run() == IDOK ? dialog.chosenId : 0;
}

int UserLinkingDialogs::ChooseFatherLineage(const LinkingContext& context,
                                            const std::vector<FatherCandidate>& candidates, const PersonRecord&,
                                            int* oldLineage) {
    // oldLineage is written just on IDOK; after a result of 0 the caller must not read it as an
    // answer.
    ChooseFatherLineageDialog dialog(context, candidates);
    if (dialog.Run() != IDOK) return 0;
    *oldLineage = dialog.chosenLineage;
    return dialog.chosenId;
}

// A ticked "不再询问" answers the later mismatches of this run; the engine
// keeps that answer (the cell keeps it out of the registry).
SiblingRankAnswer UserLinkingDialogs::AskSiblingRank(const wchar_t* message, bool* remember) {
    // Starts at zero so that the mask test below sees a tick only if the box stored one.
    std::uint32_t cell = 0;
    KMessageBoxParams params;
    params.useAnswerCell = 1;
    params.answerCell = &cell;
    const int answer = AppMessageBoxEx(message, MB_YESNOCANCEL | MB_ICONEXCLAMATION | kMbDontAskAgain, &params);
    *remember = (cell & kMbCheckBoxMask) != 0;
    switch (answer) {
    case IDYES:
        return SiblingRankAnswer::kYes;
    case IDNO:
        return SiblingRankAnswer::kNo;
    // Covers IDCANCEL and any other result, so a box that gave no clear answer is not taken for a
    // yes or a no.
    default:
        return SiblingRankAnswer::kCancel;
    }
}

void UserLinkingDialogs::Warn(const wchar_t* message) { AppMessageBox(message, MB_OK | MB_ICONWARNING); }

bool UserLinkingDialogs::AskHonorific(const wchar_t* question) {
    return AppMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int UserLinkingDialogs::CorrectLineage(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                                       const PersonRecord& person) {
    CorrectLineageDialog dialog(context, candidates, person);
    // Handed over before Run, because the dialog is modal and is finished when Run returns.
    dialog.findDialog = findDialog;
    return dialog.Run() == IDOK ? dialog.newFather : 0;
}
