/*
 * Builds the two display strings of a lineage from its packed name, its start generation and the
 * layout. Both take the plain name out of the packed text and, from generation 1 on, add a range
 * whose end comes from one shared helper.
 */
#include "lineage/LineageLabels.h"

#include "framework/KString.h"
#include "lineage/LineageNameText.h"
#include "lineage/VolumeNames.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

namespace {

unsigned LastGeneration(const LayoutSettings& layout, int startGeneration) {
    const int perLineage = layout.Get(layout::kGenerationsPerLineage);
    // Both ends belong to the range: a start of 11 with 5 generations per lineage ends at 11 + 5 -
    // 1 = 15.
    return static_cast<unsigned>(startGeneration + perLineage - 1);
}

}  // namespace

std::wstring FormatLineageLabel(KDatabase& db, const LayoutSettings& layout, int volumeId, int startGeneration,
                                const std::wstring& packedName) {
    const std::wstring volume = GetVolumeName(db, volumeId);
    const std::wstring name = GetLineagePlainName(packedName);
    KString label;
    // A start below 1 gives no range, so the unsigned casts below see positive starts only.
    if (startGeneration < 1)
        label.Format(L"%s：%s", volume.c_str(), name.c_str());
    else
        label.Format(L"%s：%s【%u－%u世】", volume.c_str(), name.c_str(), static_cast<unsigned>(startGeneration),
                     LastGeneration(layout, startGeneration));
    return label.GetString();
}

std::wstring FormatLineageTitle(const LayoutSettings& layout, int startGeneration, const std::wstring& packedName,
                                int people) {
    const std::wstring name = GetLineagePlainName(packedName);
    if (startGeneration < 1) return name;
    KString title;
    // Only -1 drops the count; a lineage with 0 people still prints it.
    if (people == -1)
        title.Format(L"【%u－%u世】%s", static_cast<unsigned>(startGeneration), LastGeneration(layout, startGeneration),
                     name.c_str());
    else
        title.Format(L"【%u－%u世】%s(共%u人)", static_cast<unsigned>(startGeneration),
                     LastGeneration(layout, startGeneration), name.c_str(), static_cast<unsigned>(people));
    return title.GetString();
}
