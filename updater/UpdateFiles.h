#pragma once
// The file work of an installation: private folders, unpacking archives,
// backups and their restore.
//
// Invariants:
//  1. Every folder and batch file the updater makes lies in one private work
//     folder of the user's temporary folder, under a name drawn from the
//     system's random source, and is created new (never an existing one).
//  2. An archive is unpacked only when every entry's name is a safe relative
//     path (UpdateTargets.h) and no entry is a link; nothing of an archive
//     that fails this is written.
//  3. A restore that cannot put back a file keeps that file's backup.
#include "framework/KString.h"

#include <vector>

// A new private work folder below the temporary folder; empty on failure.
KString CreateWorkFolder();
// A new, empty folder of unpredictable name inside the work folder (both
// with a trailing backslash). False when none could be made.
bool CreateStagingFolder(const KString& workFolder, KString& out);
// A new file of unpredictable name with the extension in the work folder,
// created empty (CREATE_NEW); empty on failure.
KString CreateUniqueFile(const KString& workFolder, const wchar_t* extension);

// Unpacks every "*.rar" below the folder into the folder that holds it, then
// deletes the archive; false at the first archive that fails.
bool ExtractRarFiles(const KString& folder);
bool ExtractRarArchive(const KString& archive, const KString& destination);

struct FolderEntry {
    KString name;
    bool isFolder = false;
};
// The entries of a folder (with its trailing backslash), "." and ".." left
// out, in the file system's order; read whole before the caller changes the folder.
std::vector<FolderEntry> ListFolderEntries(const KString& folder);

// The digest of a file's bytes (MD5, as 32 hexadecimal digits); empty when it
// cannot be read.
KString FileDigest(const wchar_t* path);

// Puts back every file of the backup folder over the target; true when all
// were put back (the backup folder may then be deleted).
bool RestoreFromBackup(const KString& targetFolder, const KString& backupFolder);
