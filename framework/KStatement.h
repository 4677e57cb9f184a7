#pragma once
// A prepared statement that is finalized when its holder goes, on every path.
// Move-only like every holder of the framework: a copy would finalize twice.
#include "framework/KUniqueHandle.h"

#include <sqlite3.h>

struct KStatementTraits {
    using Handle = sqlite3_stmt*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::sqlite3_finalize(h); }
};

// KStatement stmt(db.Prepare(L"...")); if (!stmt) ...; sqlite3_step(stmt.Get());
using KStatement = KUniqueHandle<KStatementTraits>;
