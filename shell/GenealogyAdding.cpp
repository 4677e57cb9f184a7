/*
 * Runs the new-genealogy wizard in the parent of the genealogy folder and reports the result to
 * the caller.
 */
#include "shell/GenealogyAdding.h"

#include "shell/GenealogyOpening.h"
#include "shell/data/GenealogySession.h"
#include "shell/NewGenealogyWizard.h"

#include <string>

KString GenealogyProgramFolder() {
    std::wstring folder = GenealogyFolder().GetString();
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const std::size_t slash = folder.find_last_of(L"\\/");
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    return KString(folder.c_str());
}

bool AddGenealogy(GenealogySession& session, AddedGenealogy* added) {
    NewGenealogyWizard wizard;
    wizard.SetProgramFolder(GenealogyProgramFolder().GetString());
    if (!wizard.Run()) return false;
    ++session.genealogyCount;
    if (added) {
        added->name = wizard.GenealogyName();
        added->path = wizard.GenealogyPath().c_str();
    }
    return true;
}
