#pragma once
// Summary entries (表详, sb_bx ≠ 0) hold no details of their own: these
// searches find the record that does, and the birth father of an heir named
// by an heir sentence. Every name goes to the queries as a bound parameter,
// escaped where it becomes part of a pattern. The only write is the demotion
// of an approved summary entry (sb_bx 2) whose detail link is gone to 1.
// Ancestor walks stop after kMaxAncestorWalk steps, so a cycle in sb_fuid
// never holds them.
struct LinkingContext;

constexpr int kMaxAncestorWalk = 1000;

// The record that holds the details of the person's father (for an heir of an
// heir sentence: his birth father); -1 when there is none.
int FindDetailedFather(const LinkingContext& context, int personId);
// The record that holds the details of the person (its own id when its entry
// is complete); -1 when none is found.
int FindDetailRecord(const LinkingContext& context, int personId, bool deep);
// The same as FindDetailedFather for the heir codes 1000 and 2000-2099 (the
// father of the heir sentence is the record named as father); -1 otherwise.
int FindBirthFather(const LinkingContext& context, int personId);
