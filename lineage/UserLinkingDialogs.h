#pragma once
// The linking seam answered by the user: every question of the father search
// and of 修正世系 is one of the real dialogs (123, 124, 132, 255, 146) or a
// message box. It keeps the seam's contract: it never begins, commits or
// rolls back a transaction of its own; a cancel is a result.
#include "framework/KWin32.h"
#include "textengine/LinkingDialogs.h"

#include <functional>

class UserLinkingDialogs : public LinkingDialogs {
public:
    // The program's in-list find dialog, for 查找 of dialog 146 (owner,
    // position, restart position, not-found value); none leaves it idle.
    std::function<int(HWND, int, int, int)> findDialog;

    int ChooseFather(const LinkingContext& context, const PersonRecord& person, int volumeA, int volumeB,
                     int fatherGeneration) override;
    bool RenameChild(const LinkingContext& context, int fatherId, PersonRecord* person) override;
    int BindSameName(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                     const PersonRecord& person) override;
    int ChooseFatherLineage(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                            const PersonRecord& person, int* oldLineage) override;
    SiblingRankAnswer AskSiblingRank(const wchar_t* message, bool* remember) override;
    void Warn(const wchar_t* message) override;
    bool AskHonorific(const wchar_t* question) override;
    int CorrectLineage(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                       const PersonRecord& person) override;
};
