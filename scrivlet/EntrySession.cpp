/*
 * Loads the project settings from the string table and derives from them the modes the dialogs
 * consult. Apply keeps the raw settings beside the derived values, so Reset can close the file,
 * clear the choices and derive the modes again without reloading.
 */
#include "scrivlet/EntrySession.h"

#include "framework/KPathHelpers.h"
#include "scrivlet/ScrivletResources.h"

ProjectSettings ProjectSettings::Load(HINSTANCE module) {
    auto text = [module](UINT id) {
        const wchar_t* stored = nullptr;
        // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That
        // text need not end in a null, so the returned length must bound the copy.
        const int length = ::LoadStringW(module, id, reinterpret_cast<wchar_t*>(&stored), 0);
        return length > 0 && stored ? KString(stored, length) : KString();
    };
    ProjectSettings s;
    s.title = text(IDS_PROJECT_TITLE);
    s.key = text(IDS_PROJECT_KEY);
    s.laopuMode = LeadingNumber(text(IDS_PROJECT_LAOPU_MODE));
    s.sushiMode = LeadingNumber(text(IDS_PROJECT_SUSHI_MODE));
    s.generationsPerLineage = LeadingNumber(text(IDS_PROJECT_GENERATIONS));
    return s;
}

int ProjectSettings::LeadingNumber(const wchar_t* text) {
    long long value = 0;
    for (const wchar_t* p = text ? text : L""; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        // Checked after every digit, so the sum never outgrows long long; 9999999999 yields
        // 2147483647.
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

EntrySession& EntrySession::Current() {
    static EntrySession session;
    return session;
}

void EntrySession::Reset() {
    database.Close();
    dataFolder = GetProgramFolder();
    dataFileName.Empty();
    volumeName.Empty();
    volumeId = 0;
    lastSearchText.Empty();
    Apply(settings);
}

void EntrySession::Apply(const ProjectSettings& s) {
    settings = s;
    laopuMode = s.laopuMode;
    // Text-list entry forces the count to 0, which also switches group mode off below: laopu 1,
    // sushi 0 and 5 generations turn it on, sushi 1 turns it off.
    generationsPerLineage = s.sushiMode ? 0 : s.generationsPerLineage;
    lineageGroupMode = laopuMode != 0 && generationsPerLineage != 0;
}
