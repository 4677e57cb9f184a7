#pragma once
// The exchange document (".ZP"): the SQLite file that carries genealogy
// records between Scrivlet and Kinloom's import and export.
//
// Invariants every reader and writer keeps:
//  1. The file is always opened, created and attached with no key, that is
//     under the built-in pass phrase, so it opens on every installation.
//  2. CONFIG holds exactly one row; its userinfo is the project key. A file
//     whose CONFIG does not hold exactly one row with the key is not offered.
//  3. A volume is a ZPBOOK row plus the record table named by its bookname;
//     that name comes from the document and is only ever written as a quoted
//     identifier. Every other value from a document is a bound parameter.
//  4. Integer columns read as 32-bit signed values (the low 32 bits of what is
//     stored), so a 父辈 stored as 4294967295 reads as -1; NULL reads as 0, a
//     NULL text as empty, a NULL blob as no photo.
//  5. 原系表.卷号 is read as an integer: Scrivlet declares it integer, the
//     export TEXT, and "3" reads as 3.
#include "framework/KBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

class KDatabase;

struct ZpConfig {
    int laopuMode = 0;      // 1: records are filed under the lineages of 原系表
    int sushiMode = 0;      // 0: a tree document; non-zero: a list document
    std::wstring userinfo;  // the project key
};

struct ZpVolume {
    int bookid = 0;
    std::wstring bookname;  // also the name of the volume's record table
};

struct ZpLineage {
    int id = 0;               // 编号
    int startGeneration = 0;  // 世号
    int yi = -1;              // 裔号
    int zhi = 0;              // 支号
    std::wstring name;        // 世系名称, packed lineage name text
    int volume = 0;           // 卷号, the bookid of the lineage's volume
    std::wstring note;        // 世说
};

// One row of a volume table, one person.
struct ZpRecord {
    int id = 0;
    std::wstring text;        // PUWEN
    KBuffer photo1, photo2;   // 相片1, 相片2
    std::wstring note;        // 说明
    int lineage = 0;          // 卷系
    int elderGeneration = 0;  // 世1
    std::wstring elderName;   // 前辈
    int ownGeneration = 0;    // 世2
    std::wstring house;       // 房系
    std::wstring branch;      // 支下
    std::wstring sideTitle;   // 侧边
    int father = -1;          // 父辈
    int packedRank = -1;      // 辈份
    int generation = -1;      // 世数

    // A broken-generation entry (断代谱文): 世1 and 世2 set and 前辈 given.
    bool IsBrokenGeneration() const { return elderGeneration != 0 && ownGeneration != 0 && !elderName.empty(); }
};

// The family-tree form of PUWEN: four parts separated by "，", the body may
// hold further commas.
struct ZpTreeText {
    std::wstring name;       // 谱名
    std::wstring father;     // 父名及关系
    std::wstring quickName;  // 实名
    std::wstring body;
};

namespace zp {
extern const wchar_t kCreateConfig[];
extern const wchar_t kCreateBooks[];
extern const wchar_t kCreateLineages[];          // as Scrivlet declares 原系表
extern const wchar_t kCreateLineagesOfExport[];  // as Kinloom's export declares it
// The columns of a volume table, in their order.
extern const wchar_t kVolumeColumns[];
// The select list of a volume's records.
extern const wchar_t kRecordSelectList[];
}  // namespace zp

class ZpDocument {
public:
    enum class CreateResult { Created, CannotCreate, CannotInitialise };

    // Both under the built-in pass phrase (no key).
    [[nodiscard]] static bool Open(KDatabase& db, const wchar_t* path);
    // Makes a new document as Scrivlet does: 原系表, ZPBOOK and CONFIG and the
    // one CONFIG row. A file it could not complete is deleted again.
    static CreateResult Create(const wchar_t* path, const ZpConfig& config);

    // The rows of CONFIG carrying the key; -1 when CONFIG cannot be read.
    static int CountConfigRowsWithKey(KDatabase& db, const wchar_t* projectKey);
    // Opens the file and tells whether its CONFIG holds exactly one row with
    // the key; the file is closed again either way.
    static bool BelongsToProject(const wchar_t* path, const wchar_t* projectKey);
    // The one CONFIG row; false when there is not exactly one.
    static bool ReadConfig(KDatabase& db, ZpConfig& out);

    // Every ZPBOOK row in the order SQLite returns them; with onlyFilled only
    // the volumes whose table holds a row.
    static std::vector<ZpVolume> ReadVolumes(KDatabase& db, bool onlyFilled);
    static std::wstring ReadVolumeName(KDatabase& db, int bookid);
    static bool VolumeTableHasRows(KDatabase& db, const wchar_t* volume);

    // A ZPBOOK row and its record table; the row is deleted again when the
    // table cannot be made. The new bookid, or -1.
    static int AddVolume(KDatabase& db, const wchar_t* name);
    // The table of a volume with the columns in their order.
    static bool CreateVolumeTable(KDatabase& db, const wchar_t* name);
    // One unit: the ZPBOOK row renamed, a new table, every row copied with its
    // ID, the old table dropped. Rolls back on any failure.
    static bool RenameVolume(KDatabase& db, int bookid, const wchar_t* oldName, const wchar_t* newName);

    // The records of a volume ordered by 卷系 (the readers' order).
    static bool ReadRecords(KDatabase& db, const wchar_t* volume, std::vector<ZpRecord>& out);
    static bool ReadRecord(KDatabase& db, const wchar_t* volume, int id, ZpRecord& out);
    // Appends a record; tree records also store 父辈 and 世数, list records
    // leave them at their defaults. The new ID, or -1.
    static int InsertRecord(KDatabase& db, const wchar_t* volume, const ZpRecord& record, bool tree);

    static bool ReadLineage(KDatabase& db, int id, ZpLineage& out);
    // The lineages of a volume by 编号.
    static std::vector<ZpLineage> ReadLineages(KDatabase& db, int volume);
    // The new 编号, or -1.
    static int AddLineage(KDatabase& db, const ZpLineage& lineage);

    // PUWEN: a leading 【digits】 gives the generation (removed); -1 when none.
    static int TakeGenerationPrefix(std::wstring& text);
    // PUWEN of a professional genealogy: a leading <name> is the quick-lookup
    // name (removed); empty when none.
    static std::wstring TakeQuickLookupName(std::wstring& text);
    static ZpTreeText SplitTreeText(const std::wstring& text);
    static std::wstring ComposeTreeText(const ZpTreeText& parts);

    // 辈份: the relation code in the high 16 bits, the low 16 bits of sb_bx.
    static std::uint32_t PackRank(int relationCode, int bx);
    static void UnpackRank(int packed, int& relationCode, int& bxLow);

    // The key of a genealogy: the surname, then the first five characters of
    // the generation poem without its leading ideographic spaces, or of the
    // genealogy's name when there is no poem.
    static std::wstring ProjectKeyOf(const std::wstring& surname, const std::wstring& name,
                                     const std::wstring& generationPoem);
};
