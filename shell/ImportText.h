#pragma once
// Plain text files of genealogy text for the import window: one person per
// line, read as UTF-16 after FF FE and in the ANSI code page otherwise, and
// written back as UTF-16 lines while they wait to be imported.
#include <string>
#include <vector>

// A line as the import list takes it: a leading U+0020 U+3000 and then the
// same pair at the end removed (no other blanks), then the genealogy-text
// filter of pasted text (ASCII punctuation full-width, so "<" becomes 《;
// blanks ideographic; the slashes kept). Empty: the line is skipped.
std::wstring CleanImportLine(std::wstring line);

// Every kept line of the file, cleaned; false when the file cannot be read
// (missing or empty).
bool ReadImportTextFile(const wchar_t* path, std::vector<std::wstring>& lines);

// Replaces the file with the lines (UTF-16 with FF FE, each line and CR LF).
// The new text is written to a file beside it and put in its place only when
// complete, so a failure part way (a full disk) keeps the old file whole;
// false then.
bool RewriteImportTextFile(const wchar_t* path, const std::vector<std::wstring>& lines);

// The two halves of a rewrite, for a caller that must commit other work in
// between: the whole new text into "<path>.new" (false, and no such file,
// when it cannot be written), then that file put in the old one's place.
bool WriteImportTextBeside(const wchar_t* path, const std::vector<std::wstring>& lines);
bool ReplaceImportTextFile(const wchar_t* path);
void DropImportTextBeside(const wchar_t* path);
