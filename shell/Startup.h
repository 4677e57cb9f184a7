#pragma once
// The start and end of Kinloom, in a fixed order:
//   1. single instance (a later copy brings the first to the front and ends);
//   2. the application title;
//   3. every common-control class;
//   4. the rich-edit library (message 57584 when missing, then the end);
//   5. the installation's database key, read from the key file in the program
//      folder or made when missing (message 57585 when neither works, then the end);
//   6. the database engine: single-threaded SQLite with the page cipher;
//   7-12. inside the fatal-failure handler: main frame, genealogy, message
//      loop (RunMainFrame);
//   13. the key freed and the genealogy database closed: committed after an
//      orderly end, rolled back after a fatal failure.
// The open genealogy (GenealogySession) lives for the run in RunKinloom, which
// hands it to the frame.
// The fatal-failure handler is the one place where integers thrown from below
// end the run: 2 shows 57586, 3 shows 57587, other integers show nothing, and
// any other exception shows 57586.
#include "framework/KString.h"

#include <functional>

class KDatabase;

inline constexpr wchar_t kAppTitle[] = L"翎帆宗谱管理系统";
inline constexpr wchar_t kRichEditLibrary[] = L"Msftedit.dll";

// The whole start and end; returns 0.
int RunKinloom();

// Step 4: true when the library is loaded. Otherwise asks with message 57584
// (Yes/No, stop icon) and on Yes opens the download page maximised in the
// browser; false either way.
bool CheckRichEdit(const wchar_t* library);

// The maker's download page (the site's address is a build setting).
KString DownloadPageAddress();

// Step 5: the key of the key file at the path (made when missing) held for the
// run; otherwise message 57585 (stop icon) and false.
bool LoadInstallationKeyOrWarn(const wchar_t* path);

// Step 6: single-threaded SQLite; false when the engine was already started.
bool ConfigureDatabaseEngine();

// Runs the body inside the fatal-failure handler; returns the id of the
// message shown (0 when none). A failure rolls back and closes the genealogy
// database db, so no half-done unit of work is kept.
UINT RunGuarded(KDatabase& db, const std::function<void()>& body);
