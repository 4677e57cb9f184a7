#pragma once
// Resource ids of the lineage and volume dialogs (lineage/Lineage.rc). The ids
// are the system's own.

// ---- Volumes ----------------------------------------------------------------
#define IDD_OPEN_VOLUME            280
#define IDC_VOLUME_LIST            2051
#define IDC_VOLUME_NEW             2075
#define IDC_VOLUME_EDIT            2083
#define IDC_VOLUME_DELETE          3
#define IDC_VOLUME_COPY            2011
#define IDC_VOLUME_MERGE           2010
#define IDD_VOLUME                 298
#define IDC_VOLUME_NAME            20
#define IDC_VOLUME_FIRST_PAGE      21
#define IDC_VOLUME_HAS_TOC         2037
#define IDC_VOLUME_HAS_QUICK_TABLE 2068
