#pragma once
// Making the file of a new genealogy: "ZPDATA\<name>.ZPD" in the program
// folder, enciphered under the installation key that start-up holds (never
// one read again from the key file, which may have changed since), with the whole schema, the
// config row with the default layout settings, the first rows and the
// founder as person 1, all in one transaction. A creation that fails at any
// step leaves no file behind.
#include "framework/KString.h"
#include "shell/data/DatabaseKeyStore.h"
#include "textengine/PersonRecord.h"

#include <string>

class GenealogyTextEngine;

struct NewGenealogyPlan {
    std::wstring programFolder;      // holds ZPDATA
    const KeyRecord* key = nullptr;  // the installation's key; none fails with NoKey
    std::wstring name;               // one file-name component, checked before
    std::wstring surname;
    std::wstring generationPoem;  // already aligned to the founder
    int founderGeneration = 1;
    std::wstring lineageName;  // trimmed of ideographic spaces
    std::wstring lineageText;  // the packed lineage name of lineage 1
    std::wstring lineageNotes;
    int styleCode = 0;
    int generationsPerLineage = 5;
    int generationsPerChart = 5;
    bool oldBookLineages = false;
    bool familyTreeMode = false;
};

enum class NewGenealogyFailure {
    None,
    FolderNotWritable,
    FileExists,
    NoKey,
    CannotCreate,  // also when the finished genealogy cannot be committed
    CannotInitialise,
    FounderNotWritten,  // the engine's error code says why
};

// The message of a failure ("" for None and FounderNotWritten).
const wchar_t* NewGenealogyFailureMessage(NewGenealogyFailure failure);

// The file of a genealogy name under a program folder.
std::wstring GenealogyFilePath(const std::wstring& programFolder, const std::wstring& name);
// The installation's key file under a program folder.
std::wstring KeyStorePath(const std::wstring& programFolder);

// Creates the genealogy. founder is completed (generation, father -1,
// relation -1, lineage 1) and written by the engine. path receives the new
// file on success.
NewGenealogyFailure CreateNewGenealogyFile(const NewGenealogyPlan& plan, PersonRecord& founder,
                                           GenealogyTextEngine& engine, std::wstring& path);

// Tests: the next creations fail at their final commit (SQLite refuses it), so
// the path of a genealogy that cannot be committed is taken for real.
void SetNewGenealogyCommitFaultForTesting(bool fail);
