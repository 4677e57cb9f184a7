#pragma once
// The front matter an exchange document carries (prefaces, photos, grave
// maps, origin charts) merged into the open genealogy: new catalogue entries
// after the genealogy's own, placed in the print order and the lineage
// tables, their records and pictures renumbered to fit.
//
// Invariants:
//  1. Each kind is one unit over both files: the document is attached to the
//     genealogy's connection, and the kind's rows go into the genealogy and
//     leave the document under one transaction that commits only when every
//     statement succeeded. A kind that fails stays in the document and the
//     genealogy is as it was.
//  2. A picture that another kind still in the document names stays there
//     for that kind; no record is left naming a picture that is gone.
#include <functional>
#include <string>

struct GenealogySession;

struct ZpFrontMatterResult {
    bool attached = false;  // false: the document could not be read; nothing done
    int imported = 0, declined = 0, failed = 0;
};

// Offers each kind the document holds, in order, with its question (accept
// answers it); the accepted ones are merged. The document must not be held
// open in a transaction by another connection.
ZpFrontMatterResult ImportZpFrontMatter(GenealogySession& session, const wchar_t* path,
                                        const std::function<bool(const wchar_t* question)>& accept);
