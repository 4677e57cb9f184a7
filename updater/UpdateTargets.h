#pragma once
// Where a file of the update list goes, and what may be done with it.
//
// Invariants (every path a server names passes through here before anything
// is written):
//  1. A target is a known prefix and a relative path below its root; the
//     relative path is made of plain names separated by backslashes ("/" is
//     taken as one). It is refused when empty, rooted, a UNC or device form,
//     holding a drive or stream colon, a "." or ".." name, an empty name, a
//     name ending in a dot or blank (Windows would drop them, and with them
//     the extension that decides the checks below), a reserved device name, or
//     a character that no file name may hold.
//  2. A confined path is the root joined with the relative path, so it always
//     lies inside the root.
#include "framework/KString.h"

enum class UpdateTargetKind { None = 0, Application = 1, Windows = 2, System = 3, Fonts = 4 };

struct UpdateTarget {
    UpdateTargetKind kind = UpdateTargetKind::None;
    KString relative;  // normalised: backslashes, no leading one
};

// None when the prefix is unknown or the relative path is refused.
UpdateTarget ParseUpdateTarget(const wchar_t* listPath);
// True for a relative path of plain names (invariant 1).
bool IsSafeRelativePath(const KString& relative, KString* normalised = nullptr);

// The installation folder of each kind, with its trailing backslash.
struct UpdateRoots {
    KString application;  // the updater's own folder
    KString windows;
    KString system;
    KString fonts;
    static UpdateRoots FromSystem(const KString& applicationFolder);
    const KString& Of(UpdateTargetKind kind) const;
};

// Files that Windows would run, load or open as code (programs, libraries,
// drivers, scripts, set-up and help files, manifests and redirection files).
bool IsExecutableFileName(const wchar_t* name);
// Whether a file of that kind must carry a valid signature before it is run
// or put in place: every file bound for the Windows, system or fonts folder
// whatever its name, and in the application's folder the executable ones.
bool NeedsSignature(UpdateTargetKind kind, const wchar_t* name);

// A registry file (.reg, as regedit reads it: UTF-16 with its mark or ANSI)
// that names only keys at or below HKEY_CURRENT_USER\Software\<appName> or
// HKEY_LOCAL_MACHINE\Software\<appName> (deleted keys included). A file that
// cannot be read, or names no key at all, is refused.
bool RegistryFileTouchesOnlyAppKey(const void* data, unsigned size, const wchar_t* appName);
