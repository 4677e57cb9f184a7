#pragma once
// Deleting a volume of the family-tree mode with everything that belongs to
// it: its own person table, the front-matter catalogues filed under it (their
// items, the items' pictures and their print-order sections), its lineage
// rows of the old book, and its BOOKID row. One transaction: either all of it
// goes or nothing does.
class KDatabase;

// One kind of front-matter catalogue of a volume. kind is the sx_yi of the
// catalogue rows (-2 photos, -3 prefaces, -4 grave maps, -5 origin charts,
// whose items hold no picture), offset the PRNORD section offset of the kind.
// The catalogues are found in tblShiXi and, when the genealogy has it, in
// tblYuanXi. Runs inside the caller's transaction; false when a statement fails.
bool DeleteVolumeCatalogues(KDatabase& db, const wchar_t* catalogueTable, const wchar_t* itemTable, int kind,
                            int offset, int volumeId);

// The person table of a volume ("" when it has none of its own: its persons
// stand in tblShiBiao, which is never dropped).
bool VolumePersonTable(KDatabase& db, int bkid, wchar_t* out, int capacity);

// False, with nothing changed, when any statement fails.
[[nodiscard]] bool DeleteVolume(KDatabase& db, int bkid);
