#pragma once
// The two labels of a lineage in lists: across volumes ("卷一：王氏世系【11－15世】")
// and inside one volume ("【11－15世】王氏世系(共12人)"). The range spans the
// generations per lineage of the layout (byte 1697).
#include <string>

class KDatabase;
class LayoutSettings;

std::wstring FormatLineageLabel(KDatabase& db, const LayoutSettings& layout, int volumeId, int startGeneration,
                                const std::wstring& packedName);
// people -1: no count.
std::wstring FormatLineageTitle(const LayoutSettings& layout, int startGeneration, const std::wstring& packedName,
                                int people);
