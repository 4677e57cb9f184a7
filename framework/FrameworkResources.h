#pragma once
// Resource ids of the framework library (its texts are in framework/Framework.rc).
// A program's .rc and the framework's test programs include Framework.rc.

// The colour picker popup's two buttons.
#define IDS_COLOR_PICKER_AUTOMATIC 61184
#define IDS_COLOR_PICKER_MORE      61185
