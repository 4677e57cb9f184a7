#pragma once
// Lineage titles and automatic lineages: the process-wide cache of lineage
// titles the book reads while it prints, the rule that finds or makes the
// lineage of a person (automatic lineages of a block of N' generations named
// "xx后裔yy支下世系" after two ancestors), and the rebuild of all automatic
// lineages. Everything takes the open genealogy as a LinkingContext.
//
// Invariants:
//  1. The cache lives from the first AcquireLineageTitles to the last
//     ReleaseLineageTitles; its block size and templates are those of the
//     moment it was made (or of the last ResetLineages).
//  2. FindOrCreatePersonLineage needs a held cache when N ≠ 0; it writes only
//     a new lineage row (and the shift of lineage print orders it needs), never
//     a person, and every name goes to the database bound.
//  3. Every walk up the fathers is bounded (kMaxAncestorWalk): a cycle in
//     sb_fuid ends it as a failure.
#include "framework/KMap.h"
#include "framework/KString.h"
#include "textengine/LinkingDialogs.h"

#include <string>

class KProgressDlg;
struct LinkingContext;

struct LineageTitleCache {
    int currentVolume = -1;  // volume for new automatic lineages; -1 = the father's lineage's
    int references = 0;
    int blockSize = 0;  // N'
    int namesLoaded = 0;
    int printOrderCounter = -1;              // while ResetLineages runs: the last print order handed out
    KString sxn, sxt, pgl, tpb, mul1, mul2;  // config SXN, SXT, PGL, TPB, MUL1, MUL2
    KString namingDigits;                    // config 世系名设置
    KMap<KString> names;                     // lineage id -> LineageNameText
};

// The block size N' of the context: N, or N - 1 in the turn-back styles and 苏式.
int LineageBlockSize(const LinkingContext& context);

LineageTitleCache* AcquireLineageTitles(const LinkingContext& context, bool withNames);
void ReleaseLineageTitles();
void ReloadLineageTitleNames(const LinkingContext& context);
void SetCachedLineageName(const LinkingContext& context, int lineageId, const KString& text);
// One part of the cached LineageNameText (kinds 0-7, see the readers of
// LineageNameText.h); a lineage id <= 0 empties out (and second).
void GetLineageTitle(int lineageId, int kind, KString& out, KString* second);

// The tblShiXi lineage of the person; -1 when none can be found or made.
int FindOrCreatePersonLineage(const LinkingContext& context, int generation, int personId, int& shizu, int volumeId);
// The lineage the person heads or inherits from the nearest ancestor that has
// one; -1 when the row is missing or no ancestor has one.
int FindAncestorLineage(const LinkingContext& context, int personId, int& shizu, bool& heads, int& ancestorGeneration);
// Climbs from personId by depth generations, not below blockStart and not past
// the head of a founded lineage; the record reached and the overshoot.
int ClimbToGeneration(const LinkingContext& context, int depth, int blockStart, int personId, int& overshoot);

// Rebuilds the automatic lineages and the lineage print order of the whole
// genealogy (-1) or of one volume, as one transaction (a savepoint inside the
// caller's). The progress window, when given, is made and closed by the caller.
bool ResetLineages(const LinkingContext& context, int volumeId, KProgressDlg* progress = nullptr);

// The lineage seam of InsertPerson: holds a reference on the title cache while
// it lives.
class BlockLineageAssigner : public PersonLineageAssigner {
public:
    explicit BlockLineageAssigner(const LinkingContext& context);
    ~BlockLineageAssigner() override;
    BlockLineageAssigner(const BlockLineageAssigner&) = delete;
    BlockLineageAssigner& operator=(const BlockLineageAssigner&) = delete;
    int AssignLineage(const LinkingContext& context, int generation, int personId, int& shizu, int volumeId) override;
};
