#pragma once
// What the book benchmarks share: the untimed import of a genealogy text
// file into a fresh genealogy, and the run over the files of the command line.
#include <string>

class KDatabase;
class LayoutSettings;

// The untimed part of the book benchmarks: reads the file, makes a fresh
// genealogy under fileName (its path in *path) and imports the lines in one
// transaction with the settings; prints "FILE: persons N". False, with a
// message on stderr, when any step fails.
bool ImportIntoFreshGenealogy(const wchar_t* file, KDatabase& db, const wchar_t* fileName, LayoutSettings& settings,
                              std::wstring* path);

// The wmain of a benchmark over genealogy text files: the usage line without
// files, else benchmark(file) for each; 0 when every run succeeded.
int RunOverFiles(int argc, wchar_t** argv, const wchar_t* usage, bool (*benchmark)(const wchar_t* file));
