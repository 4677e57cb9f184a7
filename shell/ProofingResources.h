#pragma once
// Resource ids of the proofing form (dialog 133). Control ids are local to
// the dialog and keep the system's numbers.

#define IDD_PROOFING_FORM 133

#define IDC_PROOF_PREVIEW        20
#define IDC_PROOF_MARK           2010
#define IDC_PROOF_UNMARK         2011
#define IDC_PROOF_MARK_ALL       2012
#define IDC_PROOF_UNMARK_ALL     2013
#define IDC_PROOF_PRINT          2014
#define IDC_PROOF_MARK_VOLUME    2015
#define IDC_PROOF_REQUIRE_GANZHI 2037
#define IDC_PROOF_LIST           2051
#define IDC_PROOF_BIRTH_FATHER   2068
#define IDC_PROOF_PREVIEW_LABEL  2078
#define IDC_PROOF_FATHER_TEXT    2113
#define IDC_PROOF_DETAIL_TEXT    2114
#define IDC_PROOF_ANALYSE_ALL    2115
#define IDC_PROOF_REANALYSE      2116
#define IDC_PROOF_FIX_RELATION   2117
#define IDC_PROOF_DATE_TABLE     2119
#define IDC_PROOF_IGNORE         2308
#define IDC_PROOF_PRINT_RANGE    2338
