/*
 * Turns a document's name into a single folder name, makes that folder under the chosen one and
 * builds the page file paths in it. MakeMetafileFolder takes the name through MetafileFolderName
 * and returns the folder with a trailing backslash; MetafilePath relies on that backslash, because
 * it only appends the file name.
 */
#include "printing/MetafileOutput.h"

#include "framework/KWin32.h"

#include <cwctype>

namespace {

bool IsReservedDeviceName(const std::wstring& name) {
    // The part before the first dot names the device: "CON.txt" is CON.
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices)
        if (stem == device) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'0' && stem[3] <= L'9';
}

}  // namespace

std::wstring MetafileFolderName(const wchar_t* documentName) {
    std::wstring name;
    for (const wchar_t* p = documentName ? documentName : L""; *p; ++p) {
        const wchar_t c = *p;
        const bool refused = c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
                             c == L'<' || c == L'>' || c == L'|';
        name += refused ? L'_' : c;
    }
    // Dots and blanks at either end make "..", "." or names Windows trims.
    const size_t first = name.find_first_not_of(L". ");
    // A null or empty name ends here too, as does one made only of dots and blanks.
    if (first == std::wstring::npos) return L"EMF";
    name.erase(0, first);
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    // Each replacement shortens the name by one character, so the loop ends: "a...b" becomes
    // "a_.b".
    for (size_t at = name.find(L".."); at != std::wstring::npos; at = name.find(L"..")) name.replace(at, 2, L"_");
    // Tested after the trimming, so that " con.txt" is seen as "con.txt" and becomes "_con.txt".
    if (IsReservedDeviceName(name)) name = L"_" + name;
    if (name.size() > 120) name.resize(120);
    return name;
}

std::wstring MakeMetafileFolder(const std::wstring& chosen, const wchar_t* documentName) {
    if (chosen.empty()) return {};
    std::wstring folder = chosen;
    if (folder.back() != L'\\') folder += L'\\';
    folder += MetafileFolderName(documentName);
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return {};
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the path must prove to
    // be a directory.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return folder + L'\\';
}

std::wstring MetafilePath(const std::wstring& folder, int n) {
    return folder + L"Page " + std::to_wstring(n) + L".EMF";
}
