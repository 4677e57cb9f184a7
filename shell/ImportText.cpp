/*
 * Turns a text file into cleaned lines for the import list and writes waiting lines back without
 * risking the old file. Writing takes two steps: the lines go whole into a file named with ".new"
 * added, then one move puts it over the old one. The steps share only that name, so a caller can
 * do other work between them and drop the new file if that work fails.
 */
#include "shell/ImportText.h"

#include "entry/InputFilter.h"
#include "framework/KTextFile.h"

#include <windows.h>

std::wstring CleanImportLine(std::wstring line) {
    static const wchar_t kPair[] = L" \u3000";
    if (line.compare(0, 2, kPair) == 0) {
        line.erase(0, 2);
        // The size test comes first: on a line of one character, size() - 2 would wrap round and
        // compare would throw.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, kPair) == 0) line.erase(line.size() - 2);
    }
    if (line.empty()) return line;
    FilterPastedText(inputfilter::kFullWidthPunctuation | inputfilter::kSlashes, line);
    return line;
}

bool ReadImportTextFile(const wchar_t* path, std::vector<std::wstring>& lines) {
    KTextFile file;
    if (!file.OpenRead(path)) return false;
    lines.clear();
    KString line;
    while (file.ReadLine(line)) {
        std::wstring kept = CleanImportLine(std::wstring(static_cast<const wchar_t*>(line)));
        if (!kept.empty()) lines.push_back(std::move(kept));
    }
    return true;
}

bool WriteImportTextBeside(const wchar_t* path, const std::vector<std::wstring>& lines) {
    const std::wstring fresh = std::wstring(path) + L".new";
    bool ok = false;
    {
        KTextFile file;
        ok = file.OpenWrite(fresh.c_str(), false, true);
        for (size_t i = 0; ok && i < lines.size(); ++i) {
            const std::wstring text = lines[i] + L"\r\n";
            // Write is given characters but its result is compared in bytes, two per wchar_t: "ab"
            // with CR LF is 4 characters and must return 8. A short write ends the loop.
            ok = file.Write(text.c_str(), static_cast<int>(text.size())) == static_cast<int>(text.size() * 2);
        }
        // Closed before the delete below or a later move, which an open handle could block.
        file.Close();
    }
    if (!ok) ::DeleteFileW(fresh.c_str());
    return ok;
}

bool ReplaceImportTextFile(const wchar_t* path) {
    const std::wstring fresh = std::wstring(path) + L".new";
    // The replacement is one step: the old text or the new one, never half.
    const bool ok = ::MoveFileExW(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) ::DeleteFileW(fresh.c_str());
    return ok;
}

void DropImportTextBeside(const wchar_t* path) { ::DeleteFileW((std::wstring(path) + L".new").c_str()); }

bool RewriteImportTextFile(const wchar_t* path, const std::vector<std::wstring>& lines) {
    // The old file goes only when the new one is whole.
    return WriteImportTextBeside(path, lines) && ReplaceImportTextFile(path);
}
