/*
 * Makes randomly named folders and files, unpacks RAR archives, lists folders, digests files and
 * moves backups back over their targets. Creation works by trial: a fresh name is drawn and the
 * create call itself decides whether it was free, for up to eight tries. An archive is walked
 * twice, first to check its entries and then to write them. Folder paths are joined by plain
 * concatenation, so callers pass them with a trailing backslash. No state is kept between calls.
 */
#include "updater/UpdateFiles.h"

#include "framework/KFindFile.h"
#include "framework/KPathHelpers.h"
#include "framework/KUniqueHandle.h"
#include "framework/MD5.h"
#include "updater/UpdateTargets.h"

#include <bcrypt.h>
#include <unrar/dll.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

KString HexText(const unsigned char* bytes, size_t count) {
    KString text;
    for (size_t i = 0; i < count; ++i) {
        wchar_t hex[3];
        wsprintfW(hex, L"%02x", bytes[i]);
        text += hex;
    }
    return text;
}

// The 16 bytes become 32 hexadecimal digits, 34 characters with the braces. An empty result means
// that the random source failed.
KString RandomName() {
    unsigned char bytes[16] = {};
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return KString();
    return L"{" + HexText(bytes, sizeof(bytes)) + L"}";
}

// Null when the archive cannot be opened.
HANDLE OpenArchive(const KString& archive, unsigned mode) {
    RAROpenArchiveDataEx open{};
    std::wstring name(archive.GetString());
    open.ArcNameW = name.data();
    open.OpenMode = mode;
    HANDLE handle = ::RAROpenArchiveEx(&open);
    if (handle && open.OpenResult != 0) {
        ::RARCloseArchive(handle);
        handle = nullptr;
    }
    return handle;
}

// The entries of an archive, read without unpacking; false when it cannot be
// read or an entry is not a plain file or folder of a safe relative name.
bool ArchiveIsSafe(const KString& archive) {
    HANDLE handle = OpenArchive(archive, RAR_OM_LIST);
    if (!handle) return false;
    bool safe = true;
    int result = 0;
    // Value-initialised so that the fields UnRAR reads as input start at zero, and on the heap
    // because its name buffers are large.
    auto header = std::make_unique<RARHeaderDataEx>();
    while (safe && (result = ::RARReadHeaderEx(handle, header.get())) == ERAR_SUCCESS) {
        const KString entry(header->FileNameW);
        safe = header->RedirType == 0 && (header->FileAttr & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
               IsSafeRelativePath(entry);
        if (safe) safe = ::RARProcessFileW(handle, RAR_SKIP, nullptr, nullptr) == ERAR_SUCCESS;
    }
    ::RARCloseArchive(handle);
    // Only a walk that reached the end counts: a damaged header ends the loop with another result
    // and the archive is refused.
    return safe && result == ERAR_END_ARCHIVE;
}

}  // namespace

KString CreateWorkFolder() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const KString folder = GetTempFolder() + L"KinloomUpdate" + RandomName() + L"\\";
        // CreateDirectoryW fails on an existing name, so a returned folder was made by this very
        // call.
        if (::CreateDirectoryW(folder, nullptr)) return folder;
    }
    return KString();
}

bool CreateStagingFolder(const KString& workFolder, KString& out) {
    out.Empty();
    if (workFolder.IsEmpty()) return false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const KString folder = workFolder + RandomName() + L"\\";
        if (::CreateDirectoryW(folder, nullptr)) {
            out = folder;
            return true;
        }
    }
    return false;
}

KString CreateUniqueFile(const KString& workFolder, const wchar_t* extension) {
    if (workFolder.IsEmpty()) return KString();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const KString path = workFolder + RandomName() + extension;
        // CREATE_NEW fails if the name is taken. The handle is closed at once; the empty file
        // stays and holds the name until the caller writes over it.
        HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return path;
        }
    }
    return KString();
}

bool ExtractRarArchive(const KString& archive, const KString& destination) {
    if (!ArchiveIsSafe(archive)) return false;
    HANDLE handle = OpenArchive(archive, RAR_OM_EXTRACT);
    if (!handle) return false;
    std::wstring target(destination.GetString());
    auto header = std::make_unique<RARHeaderDataEx>();
    int result = 0;
    bool ok = true;
    // UnRAR writes each entry as it goes, so a failure part-way leaves the earlier entries in the
    // destination.
    while (ok && (result = ::RARReadHeaderEx(handle, header.get())) == ERAR_SUCCESS)
        ok = ::RARProcessFileW(handle, RAR_EXTRACT, target.data(), nullptr) == ERAR_SUCCESS;
    ::RARCloseArchive(handle);
    return ok && result == ERAR_END_ARCHIVE;
}

bool ExtractRarFiles(const KString& folder) {
    // Both lists are complete before anything is unpacked, because unpacking adds files to the
    // folder being searched and deletion removes them.
    std::vector<KString> archives, folders;
    {
        KFindFile find;
        for (bool more = find.FindFirst(folder, true); more; more = find.FindNext()) {
            if (find.IsDots()) continue;
            KString path;
            find.GetFilePath(path);
            if (find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY)) {
                folders.push_back(path + L"\\");
                continue;
            }
            const KString name(find.GetFileName());
            if (name.GetLength() > 4 && ::CompareStringOrdinal(name.Right(4), 4, L".rar", 4, TRUE) == CSTR_EQUAL)
                archives.push_back(path);
        }
    }
    for (const KString& archive : archives) {
        if (!ExtractRarArchive(archive, folder)) return false;
        if (!::DeleteFileW(archive)) return false;
    }
    for (const KString& sub : folders)
        if (!ExtractRarFiles(sub)) return false;
    return true;
}

std::vector<FolderEntry> ListFolderEntries(const KString& folder) {
    std::vector<FolderEntry> entries;
    KFindFile find;
    for (bool more = find.FindFirst(folder, true); more; more = find.FindNext()) {
        if (find.IsDots()) continue;
        entries.push_back(FolderEntry{KString(find.GetFileName()), find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY)});
    }
    return entries;
}

KString FileDigest(const wchar_t* path) {
    KFileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return KString();
    MD5Context context;
    MD5Init(context);
    std::vector<std::uint8_t> block(64 * 1024);
    DWORD got = 0;
    bool ok = true;
    // A successful read of zero bytes is the end of the file; a failed read clears ok and the
    // partial digest is dropped. A 200000-byte file takes three full blocks, one of 3392 bytes and
    // a last empty read.
    while ((ok = ::ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) != FALSE) &&
           got > 0)
        MD5Update(context, block.data(), got);
    std::uint8_t digest[16];
    MD5Final(digest, context);
    return ok ? HexText(digest, sizeof(digest)) : KString();
}

bool RestoreFromBackup(const KString& targetFolder, const KString& backupFolder) {
    bool all = true;
    for (const auto& [name, isFolder] : ListFolderEntries(backupFolder)) {
        if (isFolder) {
            // The recursive call stands before && so that one failure does not keep later folders
            // from being restored.
            all = RestoreFromBackup(targetFolder + name + L"\\", backupFolder + name + L"\\") && all;
            continue;
        }
        // A read-only target would make the replacing move fail, so its attributes are reset
        // first.
        const KString target = targetFolder + name;
        ::SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
        // MOVEFILE_COPY_ALLOWED lets the move cross volumes, since the temporary folder may lie on
        // another drive than the target.
        if (!::MoveFileExW(backupFolder + name, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            all = false;  // the backup stays where it is
    }
    return all;
}
