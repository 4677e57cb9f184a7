#pragma once
// The open genealogy's state as the text engine needs it to read persons: the
// application database, the current person table, the work mode and the
// youngest-child setting of the layout. The engine takes it as a value and
// never looks at the session itself.
#include "textengine/PersonRows.h"

struct GenealogySession;

// A fresh context from the session as it is now (an empty person table name
// stands for the main table).
PersonReadContext SessionReadContext(GenealogySession& session);
