#pragma once
// The updater's run: the command line, the silent check with its reminder, and
// the wizard.
#include "updater/UpdaterSettings.h"

#include <cstdint>

// The program's entry: reads GetCommandLineW() after the program name.
int RunUpdater(const wchar_t* commandLine);

// The silent check: true only when the list names something newer than
// update.dbf, the user has not declined this list before, and chose "立即升级"
// in the reminder. Every failure (no update.dbf, the network, the list) is a
// quiet false; the whole check ends after timeoutMs at most.
bool RunSilentCheck(const UpdaterSettings& settings, unsigned timeoutMs);
inline constexpr unsigned kSilentCheckTimeoutMs = 240000;

// Dialog 114: 1 "立即升级", 2 "暂不升级" and "本次更新不升级" (which stores
// the list's message id as skipid first).
int RunReminderDialog(const UpdaterSettings& settings, std::uint32_t messageId);

// A run after a self-replacing update: the versions that waited for the
// updater's own new program are recorded once that program is the one
// running (UpdateDatabase::SettlePending). Quiet: without update.dbf nothing
// happens.
void SettleOwnProgram(const UpdaterSettings& settings);
