/*
 * Resolves paths against the program folder and wraps the Win32 calls that map, test, write,
 * create and delete files and folders. The path functions build on one another: the program file's
 * name gives its folder, and that folder is the base to which relative paths are joined. Folder
 * trees are removed from the leaves up, while a folder path is made from the root down, since
 * Windows removes only empty folders and creates only one level at a time.
 */
#include "framework/KPathHelpers.h"

#include "framework/KFindFile.h"
#include "framework/KUniqueHandle.h"

#include <cwchar>
#include <initializer_list>
#include <io.h>

namespace {

bool EndsWithSeparator(const KString& path) {
    const int n = path.GetLength();
    return n > 0 && (path.GetAt(n - 1) == L'\\' || path.GetAt(n - 1) == L'/');
}

KString WithBackslash(KString path) {
    if (!EndsWithSeparator(path)) path += L'\\';
    return path;
}

bool IsRootedUnchanged(const wchar_t* path) {
    // The test of the first character guards the second, so an empty path is never read past its
    // null.
    return std::wcschr(path, L':') != nullptr || (path[0] == L'\\' && path[1] == L'\\');
}

}  // namespace

KString GetExeName(bool fullPath) {
    KString path;
    for (int size = 256;; size += 256) {
        wchar_t* buffer = path.GetBuffer(size);
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(size));
        if (n == 0) {
            path.ReleaseBuffer(0);
            return path;
        }
        // A name that is cut short fills the whole buffer, so a length close to the size is not
        // trusted and the loop tries again with 256 more. A length of 254 in a buffer of 256
        // already leads to a second round.
        if (static_cast<int>(n) <= size - 3) {
            path.ReleaseBuffer(static_cast<int>(n));
            break;
        }
    }
    if (fullPath) return path;
    // Without a backslash the search gives -1, and the name is taken from index 0, that is, whole.
    return path.MidFrom(path.ReverseFind(L'\\') + 1);
}

KString GetProgramFolder() {
    KString exe = GetExeName(true);
    const int cut = exe.ReverseFind(L'\\');
    return cut >= 0 ? exe.Left(cut) : KString();
}

KString MakeFullPathIn(const wchar_t* folder, const wchar_t* path) {
    if (!path) return KString();
    if (IsRootedUnchanged(path)) return KString(path);
    KString rest(path);
    // Slashes are turned first so that "../" is climbed like "..\".
    rest.ReplaceChar(L'/', L'\\');
    KString base(folder);
    // Folder "C:\App\Bin" with "../data/a.txt" climbs once to "C:\App" and gives
    // "C:\App\data\a.txt". Only leading steps are resolved; a "..\" further in stays in the path.
    // With more steps than the folder has levels, the path comes back as it was given.
    while (rest.Left(3) == L"..\\") {
        const int cut = base.ReverseFind(L'\\');
        if (cut < 0) return KString(path);
        base = base.Left(cut);
        rest = rest.MidFrom(3);
    }
    if (base.IsEmpty()) return rest;
    if (base.GetAt(base.GetLength() - 1) != L'\\') base += L'\\';
    return base + rest;
}

KString MakeFullPath(const wchar_t* path) {
    if (path && IsRootedUnchanged(path)) return KString(path);
    return MakeFullPathIn(GetProgramFolder(), path);
}

const void* MapFileReadOnly(const wchar_t* path, unsigned* outSize) {
    if (outSize) *outSize = 0;
    if (!path) return nullptr;
    KFileHandle file(
        ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    DWORD high = 0;
    const DWORD size = ::GetFileSize(file.Get(), &high);
    // A high part other than 0 means 4 GB or more, which the 32-bit outSize could not express.
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0)
        return nullptr;  // empty files cannot be mapped, huge ones are no text of ours
    KKernelHandle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return nullptr;
    // A mapped view keeps its section alive, so the file and mapping handles need not outlive this
    // function. The view has no terminating null of its own; the reader must go by outSize.
    const void* view = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
    if (view && outSize) *outSize = size;
    return view;
}

void UnmapFile(const void* view) {
    if (view) ::UnmapViewOfFile(view);
}

// Expects a bare name, since a folder in front would count as part of the stem. For "nul .txt" the
// stem runs to the dot, four characters, loses its blank and matches NUL with three; "console"
// does not match CON because the lengths must agree.
bool IsReservedDeviceName(const wchar_t* name) {
    if (!name) return false;
    size_t stem = 0;
    while (name[stem] && name[stem] != L'.') ++stem;
    while (stem > 0 && name[stem - 1] == L' ') --stem;
    auto is = [&](const wchar_t* device) {
        const size_t n = std::wcslen(device);
        return n == stem &&
               ::CompareStringOrdinal(name, static_cast<int>(n), device, static_cast<int>(n), TRUE) == CSTR_EQUAL;
    };
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"})
        if (is(device)) return true;
    if (stem != 4 || (::CompareStringOrdinal(name, 3, L"COM", 3, TRUE) != CSTR_EQUAL &&
                      ::CompareStringOrdinal(name, 3, L"LPT", 3, TRUE) != CSTR_EQUAL))
        return false;
    const wchar_t digit = name[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

bool FileExists(const wchar_t* path) {
    if (!path || std::wcslen(path) < 3) return false;
    KString full = (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\')) ? KString(path) : MakeFullPath(path);
    // The test opens the file for reading, so a folder, or a file that may not be read or is held
    // without sharing, counts as not there.
    KFileHandle file(::CreateFileW(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

bool WriteFileData(const wchar_t* path, const void* data, int size) {
    if (!path || size < 0 || (size > 0 && !data)) return false;
    KFileHandle file(
        ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // CREATE_ALWAYS has emptied the file by now, so there is nothing left to do for size 0. It
    // also means that a failed write does not bring the old content back.
    if (size == 0) return true;
    return ::WriteFile(file.Get(), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == static_cast<DWORD>(size);
}

KString GetWindowsFolder() {
    KString folder;
    wchar_t* buffer = folder.GetBuffer(MAX_PATH);
    const UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, not a length, so such a
    // value must not be used as one.
    folder.ReleaseBuffer(n > 0 && n < MAX_PATH ? static_cast<int>(n) : 0);
    return WithBackslash(folder);
}

KString GetTempFolder() {
    KString folder;
    wchar_t* buffer = folder.GetBuffer(MAX_PATH + 1);
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    folder.ReleaseBuffer(n > 0 && n <= MAX_PATH ? static_cast<int>(n) : 0);
    return WithBackslash(folder);
}

KString MakeTempFileName() {
    KString folder = GetTempFolder();
    KString name;
    wchar_t* buffer = name.GetBuffer(MAX_PATH);
    // With 0 as its number the call picks a free name and creates the file, which holds the name
    // until the caller removes it.
    const UINT unique = ::GetTempFileNameW(folder, L"tmp", 0, buffer);
    name.ReleaseBuffer(unique != 0 ? -1 : 0);
    return name;
}

void DeleteFilesInFolder(const wchar_t* pattern, bool recursive) {
    KFindFile find;
    for (bool more = find.FindFirst(pattern, false); more; more = find.FindNext()) {
        if (find.IsDots()) continue;
        KString path;
        find.GetFilePath(path);
        if (find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY)) {
            // The pattern applies only to the first level: a folder it finds is deleted with
            // everything in it, whether or not the names inside match.
            if (recursive) DeleteFolderTree(path, false);
        } else {
            ::DeleteFileW(path);
        }
    }
}

bool DeleteFolderTree(const wchar_t* folder, bool atReboot) {
    if (!folder || !*folder) return false;
    KFindFile find;
    for (bool more = find.FindFirst(folder, true); more; more = find.FindNext()) {
        // Without this the recursion would enter the folder itself and then its parent, and delete
        // there.
        if (find.IsDots()) continue;
        KString path;
        find.GetFilePath(path);
        bool done;
        if (find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY))
            done = DeleteFolderTree(path, atReboot);
        else if (atReboot)
            done = ::MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
        else
            done = ::DeleteFileW(path) != 0;
        // What was deleted or marked before the failure stays so.
        if (!done) return false;
    }
    // An open search keeps the folder in use, so it is closed before the folder is removed. For a
    // restart the order matters too: the entries are carried out as listed, so the contents have
    // to be marked before their folder.
    find.Close();
    if (atReboot) return ::MoveFileExW(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    return ::RemoveDirectoryW(folder) != 0;
}

bool CreateFolderPath(const wchar_t* path, bool endsWithFileName) {
    if (!path || !*path) return false;
    KString folder(path);
    if (endsWithFileName) {
        const int cut = folder.ReverseFindOneOf(L"\\/");
        if (cut < 0) return true;  // a bare file name lives in a folder that exists
        // The separator stays at the end because the loop below creates a folder only where it
        // meets one.
        folder = folder.Left(cut + 1);
    } else {
        folder = WithBackslash(folder);
    }
    if (::_waccess(folder, 0) == 0) return true;
    // The root (a drive "X:\" or a share "\\server\share\") is never created.
    int from = 0;
    if (folder.GetLength() >= 2 && folder.GetAt(1) == L':')
        from = 3;
    else if (folder.Left(2) == L"\\\\") {
        // For "\\srv\share\dir\" the separators after server and share are at 5 and 11, so the
        // search starts at 12 and the first folder made is "\\srv\share\dir".
        const int server = folder.FindOneOf(L"\\/", 2);
        const int share = server < 0 ? -1 : folder.FindOneOf(L"\\/", server + 1);
        from = share < 0 ? folder.GetLength() : share + 1;
    } else if (folder.GetLength() >= 1 && (folder.GetAt(0) == L'\\' || folder.GetAt(0) == L'/')) {
        from = 1;
    }
    bool creating = false;
    bool result = true;
    for (int sep = folder.FindOneOf(L"\\/", from); sep >= 0; sep = folder.FindOneOf(L"\\/", sep + 1)) {
        if (sep == 0) continue;
        KString prefix = folder.Left(sep);
        // Below the first missing folder nothing can exist, so from there on each level is created
        // without a test. "C:\a\b\" with only "C:\a" present skips index 4 and creates "C:\a\b" at
        // index 6.
        if (!creating && ::_waccess(prefix, 0) == 0) continue;
        creating = true;
        result = ::CreateDirectoryW(prefix, nullptr) != 0;
        if (!result) return false;
    }
    return result;
}
