#pragma once
// Resource ids of the text engine's strings (textengine/TextEngine.rc).

// The questions before a short name ending in 公 or 祖 is marked as honorific.
#define IDS_HONORIFIC_GONG_QUESTION 57588
#define IDS_HONORIFIC_ZU_QUESTION   57589
