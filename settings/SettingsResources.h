#pragma once
// Resource ids of the settings library: the font settings dialog.
#define IDD_FONT_SETTINGS 141

#define IDC_FONT_BOLD      2037
#define IDC_FONT_SIZE      2038
#define IDC_FONT_FACES     2051
#define IDC_FONT_WIDTH     2058
#define IDC_FONT_ITALIC    2068
#define IDC_FONT_UNDERLINE 2096
#define IDC_FONT_PREVIEW   2097
// The colour swatches, shown only where a font has colours.
#define IDC_FONT_BACK_LABEL 2137
#define IDC_FONT_BACK       2138
#define IDC_FONT_TEXT_LABEL 2139
#define IDC_FONT_TEXT       2140
