#pragma once
// Resource ids of Kinloom.
#define IDS_APP_TITLE 1
