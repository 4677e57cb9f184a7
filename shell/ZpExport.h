#pragma once
// Writing chosen volumes and front matter of the open genealogy into a new
// exchange document (".ZP"), which the import window of another installation
// or Scrivlet reads back.
//
// Invariants:
//  1. The export is one unit over both files: the document is attached to the
//     genealogy's connection and every row goes in under one transaction;
//     every statement is checked, and a failure leaves no document at all
//     (the file it created is removed), never a document that lacks rows.
//  2. A picture named by several front-matter kinds is copied once.
//  3. Names from the genealogy (volume names, person tables) are quoted
//     identifiers in SQL; every value is bound.
#include <string>
#include <vector>

struct GenealogySession;

struct ZpExportChoice {
    std::wstring path;
    std::vector<int> volumes;      // bkids, in the order they are written
    bool entryOrder = false;       // by record number, else by print order
    bool generationFirst = false;  // ordered by generation first
    bool fatherLinks = false;      // 父辈 names the father's row
    bool prefaces = false;
    bool photos = false;
    bool graveMaps = false;
    bool originCharts = false;

    bool AnyFrontMatter() const { return prefaces || photos || graveMaps || originCharts; }
};

// The four front-matter kinds in the order they are written: prefaces,
// photos, grave maps, origin charts.
struct ZpFrontMatterKind {
    bool ZpExportChoice::*chosen;
    const wchar_t* catalogue;
    const wchar_t* records;  // the kind is there when this table has a row
    bool pictures;           // its records name pictures of IMAGES
};
extern const ZpFrontMatterKind kZpFrontMatterKinds[4];

enum class ZpExportOutcome {
    Exported,
    CannotCreate,  // the document could not be made; nothing written
    Failed,        // a step failed; the document made for it is gone again
};

ZpExportOutcome ExportToZpDocument(GenealogySession& session, const ZpExportChoice& choice);

// The document key of the open genealogy (CONFIG.userinfo).
std::wstring ZpProjectKeyOf(const GenealogySession& session);

// The file name the export proposes: the genealogy's name and ".ZP", as one
// file-name component (characters a file name cannot hold become "_").
std::wstring ZpProposedFileName(const std::wstring& genealogyName);
