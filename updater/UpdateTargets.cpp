/*
 * Turns the target line of a list entry into a root kind and a plain relative path, and answers
 * what a file may do there. ParseUpdateTarget matches the prefix and hands the rest to
 * IsSafeRelativePath, which splits it at the backslashes and puts each name through IsSafeName; a
 * refusal on the way leaves the kind at None. UpdateRoots then supplies the folder for the kind.
 * NeedsSignature and RegistryFileTouchesOnlyAppKey are separate tests, one on kind and name, the
 * other on a registry file's content.
 */
#include "updater/UpdateTargets.h"

#include "framework/KPathHelpers.h"
#include "framework/KSystemQueries.h"
#include "framework/KTextFile.h"

#include <cwctype>

namespace {

struct Prefix {
    const wchar_t* text;
    UpdateTargetKind kind;
};
// Longest first, so "\" does not take the others' place.
constexpr Prefix kPrefixes[] = {
    {L"$fonts$\\", UpdateTargetKind::Fonts},
    {L"$win$\\", UpdateTargetKind::Windows},
    {L"$sys$\\", UpdateTargetKind::System},
    {L"\\", UpdateTargetKind::Application},
};

// The length is compared first because CompareStringOrdinal reads n characters of both strings,
// and a shorter text does not have them.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
    const int n = lstrlenW(prefix);
    return lstrlenW(text) >= n && ::CompareStringOrdinal(text, n, prefix, n, TRUE) == CSTR_EQUAL;
}

bool IsSafeName(const KString& name) {
    if (name.IsEmpty() || name == L"." || name == L"..") return false;
    const wchar_t last = name.GetAt(name.GetLength() - 1);
    if (last == L'.' || last == L' ') return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name.GetAt(i);
        // A backslash is missing from the set because IsSafeRelativePath has already split the
        // path there.
        if (c < 32 || wcschr(L"<>:\"|?*", c)) return false;
    }
    return !IsReservedDeviceName(name);
}

}  // namespace

bool IsSafeRelativePath(const KString& relative, KString* normalised) {
    KString path = relative;
    path.ReplaceChar(L'/', L'\\');
    if (path.IsEmpty() || path.GetAt(0) == L'\\' || path.GetLength() > 1024) return false;
    int start = 0;
    for (;;) {
        const int slash = path.FindChar(L'\\', start);
        // The last name runs to the end of the path. "a\" therefore ends in an empty name and is
        // refused, as is "a\\b" with an empty one in the middle.
        const KString name = slash < 0 ? path.MidFrom(start) : path.Mid(start, slash - start);
        if (!IsSafeName(name)) return false;
        if (slash < 0) break;
        start = slash + 1;
    }
    if (normalised) *normalised = path;
    return true;
}

UpdateTarget ParseUpdateTarget(const wchar_t* listPath) {
    UpdateTarget target;
    if (!listPath) return target;
    for (const Prefix& prefix : kPrefixes) {
        if (!StartsWithNoCase(listPath, prefix.text)) continue;
        KString normalised;
        // The first matching prefix decides, with no second try. "$WIN$\a/b.dll" gives Windows and
        // "a\b.dll"; "\\server\x" matches the plain backslash, leaves "\server\x" and stays None
        // because that is still rooted.
        if (IsSafeRelativePath(KString(listPath + lstrlenW(prefix.text)), &normalised)) {
            target.kind = prefix.kind;
            target.relative = normalised;
        }
        return target;
    }
    return target;
}

UpdateRoots UpdateRoots::FromSystem(const KString& applicationFolder) {
    UpdateRoots roots;
    roots.application = applicationFolder;
    roots.windows = GetWindowsFolder();
    roots.system = GetSystemFolder();
    roots.fonts = roots.windows + L"fonts\\";
    return roots;
}

const KString& UpdateRoots::Of(UpdateTargetKind kind) const {
    // The function returns a reference, so the empty answer for None must outlive the call.
    static const KString kNone;
    switch (kind) {
    case UpdateTargetKind::Application:
        return application;
    case UpdateTargetKind::Windows:
        return windows;
    case UpdateTargetKind::System:
        return system;
    case UpdateTargetKind::Fonts:
        return fonts;
    default:
        return kNone;
    }
}

bool IsExecutableFileName(const wchar_t* name) {
    static const wchar_t* const kExtensions[] = {L".exe", L".dll", L".ocx",      L".sys",   L".com", L".scr", L".cpl",
                                                 L".bat", L".cmd", L".js",       L".jse",   L".vbs", L".vbe", L".wsf",
                                                 L".wsh", L".lnk", L".pif",      L".msi",   L".msp", L".hta", L".ps1",
                                                 L".drv", L".ax",  L".sct",      L".inf",   L".ime", L".acm", L".mui",
                                                 L".chm", L".hlp", L".manifest", L".local", L".msc", L".url"};
    const KString text(name ? name : L"");
    const int dot = text.ReverseFind(L'.');
    if (dot < 0) return false;
    // Only the part from the last dot counts: "a.txt.EXE" is compared as ".EXE" and matches,
    // "a.exe.txt" does not.
    const KString extension = text.MidFrom(dot);
    for (const wchar_t* e : kExtensions)
        if (::CompareStringOrdinal(extension, -1, e, -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

bool NeedsSignature(UpdateTargetKind kind, const wchar_t* name) {
    return kind != UpdateTargetKind::Application || IsExecutableFileName(name);
}

bool RegistryFileTouchesOnlyAppKey(const void* data, unsigned size, const wchar_t* appName) {
    if (!data || size == 0 || !appName || !*appName) return false;
    const KString app(appName);
    const KString allowed[] = {KString(L"HKEY_CURRENT_USER\\Software\\") + app,
                               KString(L"HKEY_LOCAL_MACHINE\\Software\\") + app, KString(L"HKCU\\Software\\") + app,
                               KString(L"HKLM\\Software\\") + app};
    KTextFile file;
    if (!file.OpenMemory(data, size)) return false;
    KString line;
    int keys = 0;
    while (file.ReadLine(line)) {
        // Continuation lines of a value never start with "[" after blanks;
        // regedit takes any line that does as a key.
        int i = 0;
        while (i < line.GetLength() && (line.GetAt(i) == L' ' || line.GetAt(i) == L'\t')) ++i;
        if (i >= line.GetLength() || line.GetAt(i) != L'[') continue;
        KString key = line.MidFrom(i + 1);
        // The last bracket closes the key, so one inside a key name stays part of the name that is
        // compared.
        const int close = key.ReverseFind(L']');
        if (close < 0) return false;
        key = key.Left(close);
        if (!key.IsEmpty() && key.GetAt(0) == L'-') key = key.MidFrom(1);
        if (key.Find(L"\\..") >= 0 || key.Find(L"..\\") >= 0) return false;
        bool ok = false;
        for (const KString& root : allowed) {
            const int n = root.GetLength();
            // The name must end at the root or go on with a backslash. With the application name
            // "App", "HKCU\Software\App\x" passes, but "HKCU\Software\App2" has a "2" at that
            // place and is refused.
            if (key.GetLength() >= n && ::CompareStringOrdinal(key, n, root, n, TRUE) == CSTR_EQUAL &&
                (key.GetLength() == n || key.GetAt(n) == L'\\')) {
                ok = true;
                break;
            }
        }
        // One foreign key refuses the whole file, whatever the other keys are.
        if (!ok) return false;
        ++keys;
    }
    return keys > 0;
}
