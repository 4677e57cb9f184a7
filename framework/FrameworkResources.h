#pragma once
// Resource ids of the framework library (its texts are in framework/Framework.rc).
// A program's .rc and the framework's test programs include Framework.rc.

// The colour picker popup's two buttons (ids of the framework's range, README).
#define IDS_COLOR_PICKER_AUTOMATIC 20000
#define IDS_COLOR_PICKER_MORE      20001
