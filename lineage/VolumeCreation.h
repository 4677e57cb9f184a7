#pragma once
// Creating a volume of the family-tree work mode with a person table of its
// own: its BOOKID row (type 1, placed after the other volumes of the type) and
// the table with its eight indexes, as one unit: either both are there or
// neither is.
#include "framework/KString.h"

#include <string>

#include <windows.h>

class KDatabase;

inline constexpr int kVolumeNotCreated = -1;
inline constexpr int kVolumeNameTaken = -2;

// The name of a volume's person table: year, month, day, hour, minute,
// second, millisecond and a random number, written one after the other
// without padding or separators, so only decimal digits.
std::wstring VolumeTableName(const SYSTEMTIME& localTime, unsigned random);

// pgstart: the volume's first page number minus one; func: bit 0 a table of
// contents, bit 1 a quick-lookup table. Returns the new bkid and the table's
// name in tableName; kVolumeNameTaken when checkName is set and a type-1
// volume of that name exists; kVolumeNotCreated, with nothing written, when
// a statement fails. Joins an open transaction as a savepoint.
int CreateVolume(KDatabase& db, const wchar_t* name, KString& tableName, int pgstart, int func, bool checkName);
