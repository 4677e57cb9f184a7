/*
 * Gives the text engine's strings fixed numbers, so that the resource script and the C++ code
 * reach the same text through the same symbol. They are macros because the resource compiler
 * understands #define but not C++ constants or enums. The numbers have gaps and lie in separate
 * ranges, so an id cannot be had by counting on from a neighbour, and a new string needs a number
 * that no other string of the module uses.
 */
#pragma once
// Resource ids of the text engine's strings (textengine/TextEngine.rc).

// The questions before a short name ending in 公 or 祖 is marked as honorific.
#define IDS_HONORIFIC_GONG_QUESTION 57588
// This pair sits between the findings that end at 57581 and the one at 57594, so the findings
// cannot grow past 57587 as one run.
#define IDS_HONORIFIC_ZU_QUESTION   57589

// The findings of the proof-reading of a volume.
#define IDS_PROOF_WIFE_BORN_DEAD               57520
#define IDS_PROOF_WIFE_DIED_YOUNG              57521
#define IDS_PROOF_WIFE_TOO_OLD                 57522
#define IDS_PROOF_COUPLE_AGE_GAP               57523
#define IDS_PROOF_WIFE_BORN_AFTER_HUSBAND_DIED 57524
#define IDS_PROOF_BORN_AFTER_WIFE_DIED         57525
#define IDS_PROOF_BORN_WITH_FATHER             57526
#define IDS_PROOF_FATHER_AGE                   57527
#define IDS_PROOF_FATHER_DEAD_BEFORE           57528
#define IDS_PROOF_MOTHER_BORN_LATER            57529
#define IDS_PROOF_BORN_WITH_MOTHER             57530
#define IDS_PROOF_MOTHER_AGE                   57531
#define IDS_PROOF_MOTHER_DEAD_BEFORE           57532
#define IDS_PROOF_DEATH_BEFORE_BIRTH           57533
#define IDS_PROOF_DIED_BEFORE_CHILDREN         57534
#define IDS_PROOF_TOO_OLD                      57535
// Windows stores strings in blocks of 16, numbered id / 16 + 1: 57520 to 57535 fill block 3596,
// and 57536 opens block 3597.
#define IDS_PROOF_DATE_MONTH                   57536
#define IDS_PROOF_DATE_DAY                     57537
#define IDS_PROOF_DATE_HOUR                    57538
#define IDS_PROOF_DATE_FORMAT                  57539
#define IDS_PROOF_DATE_YEAR                    57540
#define IDS_PROOF_DATE_YEAR_CHARACTERS         57541
#define IDS_PROOF_GANZHI_WRONG                 57542
#define IDS_PROOF_GANZHI_MISSING               57543
#define IDS_PROOF_CHILD_RECORD_MISSING         57544
// The run jumps from 57544 to 57547 here; 57554 and 57568 are skipped further down in the same
// way.
#define IDS_PROOF_FIX_FATHER_SON               57547
#define IDS_PROOF_FIX_GRANDFATHER              57548
#define IDS_PROOF_FIX_GREAT_GRANDFATHER        57549
#define IDS_PROOF_NO_SICUNSUN_SENTENCE         57550
#define IDS_PROOF_NO_TIAOSUN_SENTENCE          57551
#define IDS_PROOF_NO_SISUN_SENTENCE            57552
#define IDS_PROOF_BIRTH_FATHER_SILENT          57553
#define IDS_PROOF_HEIR_FATHER_TOO_LONG         57555
#define IDS_PROOF_HEIR_NAME_TOO_LONG           57556
#define IDS_PROOF_HEIR_NAME_EMPTY              57557
#define IDS_PROOF_FATHER_MISSING               57558
#define IDS_PROOF_NOT_NAMED_SIZI               57559
#define IDS_PROOF_NOT_NAMED_TIAOZI             57560
#define IDS_PROOF_NOT_NAMED_YANGZI             57561
#define IDS_PROOF_NOT_NAMED_SISUN              57562
#define IDS_PROOF_NOT_NAMED_TIAOSUN            57563
#define IDS_PROOF_NOT_NAMED_AIZI               57564
#define IDS_PROOF_NOT_NAMED_ZHUIZI             57565
#define IDS_PROOF_NOT_NAMED_JIZI               57566
#define IDS_PROOF_NOT_NAMED_SON                57567
#define IDS_PROOF_NOT_NAMED_SINV               57569
#define IDS_PROOF_NOT_NAMED_TIAONV             57570
#define IDS_PROOF_NOT_NAMED_YANGNV             57571
#define IDS_PROOF_NOT_NAMED_AINV               57572
#define IDS_PROOF_NOT_NAMED_JINV               57573
#define IDS_PROOF_NOT_NAMED_DAUGHTER           57574
#define IDS_PROOF_NO_SIZI_SENTENCE             57575
#define IDS_PROOF_SIZI_WRITTEN_AS_TIAO         57576
#define IDS_PROOF_NO_TIAOZI_SENTENCE           57577
#define IDS_PROOF_TIAOZI_WRITTEN_AS_SI         57578
#define IDS_PROOF_SISUN_WRITTEN_AS_TIAO        57579
#define IDS_PROOF_TIAOSUN_WRITTEN_AS_SI        57580
#define IDS_PROOF_RELATION_INVALID             57581
#define IDS_PROOF_ERA_AMBIGUOUS                57594
// This id and the next stand apart from the other NOT_NAMED ids (57559 to 57574), so a range test
// over that group would not catch them.
#define IDS_PROOF_NOT_NAMED_YIZI               57605
#define IDS_PROOF_NOT_NAMED_MIZI               57606
// The highest id of the list; string ids must stay within 16 bits, at most 65535.
#define IDS_PROOF_GANZHI_NOT_IN_ERA            57722
// The system numbers this text 1, which is the program's title string here: it
// takes an id of the text engine's own range.
#define IDS_PROOF_FATHER_BORN_LATER 21500
