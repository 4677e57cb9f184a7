#pragma once
// String-table ids of the messages that the shell shows (Kinloom's string
// table holds their texts; see programs/Kinloom/KinloomStrings.rc).
#define IDS_APP_TITLE 1
#define IDS_NO_RICHEDIT 57584
#define IDS_CANNOT_ENCRYPT_DATABASE 57585
#define IDS_FATAL_EXCEPTION 57586
#define IDS_NOT_ENOUGH_RIGHTS 57587
// The questions before a short name ending in 公 or 祖 is marked as honorific.
#define IDS_HONORIFIC_GONG_QUESTION 57588
#define IDS_HONORIFIC_ZU_QUESTION 57589
