/*
 * Provides the session that is shared by the whole process: it is built on the first call of
 * Current, and every later call returns a reference to the same object.
 */
#include "shell/data/GenealogySession.h"

GenealogySession& GenealogySession::Current() {
    static GenealogySession session;
    return session;
}
