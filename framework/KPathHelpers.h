#pragma once
// The program's own files and folders. Relative paths of the system (such as
// "ZPDATA\*.ZPD") are always taken relative to the program folder, never to
// the current folder.
#include "framework/KString.h"

// The program file's full path, or only its file name with extension.
KString GetExeName(bool fullPath);
// The program folder without a trailing backslash.
KString GetProgramFolder();

// A path that holds a colon anywhere or begins with two backslashes comes back
// unchanged; any other is joined to the program folder ("/" becomes "\", each
// leading "..\" climbs one folder).
KString MakeFullPath(const wchar_t* path);
// The same rule against a given folder (no trailing backslash needed).
KString MakeFullPathIn(const wchar_t* folder, const wchar_t* path);

// A read-only view of the whole file; null for a missing, unreadable or empty
// file. Only the view stays: release it with UnmapFile.
const void* MapFileReadOnly(const wchar_t* path, unsigned* outSize = nullptr);
void UnmapFile(const void* view);

// False for null or shorter than three characters without touching the disk.
bool FileExists(const wchar_t* path);
// A name that Windows takes as a device whatever its extension: CON, PRN, AUX,
// NUL, COM0-9, LPT0-9 (also with a superscript 1 to 3), CONIN$, CONOUT$ and
// CLOCK$, in any letter case, alone or before a dot, blanks before the dot
// ignored ("nul .txt" is the device too).
bool IsReservedDeviceName(const wchar_t* name);
// Creates or truncates the file and writes the bytes.
bool WriteFileData(const wchar_t* path, const void* data, int size);

// Both end with a backslash.
KString GetWindowsFolder();
KString GetTempFolder();
// A new empty file "tmp*.tmp" in the temp folder; empty on failure.
KString MakeTempFileName();

// Deletes every file that the search pattern finds; folders it finds only
// when recursive. Failures are ignored.
void DeleteFilesInFolder(const wchar_t* pattern, bool recursive);
// Deletes the folder with everything in it, or with atReboot marks it all to
// go at the next start of Windows. False at the first failure.
bool DeleteFolderTree(const wchar_t* folder, bool atReboot);
// Creates every missing folder of the path (with endsWithFileName, of the
// path's folder part).
bool CreateFolderPath(const wchar_t* path, bool endsWithFileName);
