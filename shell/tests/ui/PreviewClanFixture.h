#pragma once
// The clan of the preview tests: the wizard's genealogy 王氏宗谱 in a style,
// its members typed into the data-entry form as a user enters them, and a
// watch that acts on the preview window once it shows.
#include "shell/tests/ui/EntryWindowFixture.h"

#include <functional>
#include <string>
#include <utility>

// Member i of a clan of `persons` in which member i's sons are 3i+1 .. 3i+3: 王 and two
// common characters (every face the book prints with has them), different
// for every i below 300.
inline std::wstring ClanMemberName(int i) {
    static const wchar_t kFirst[] = L"文武德仁义礼智信忠孝福禄寿康宁";
    static const wchar_t kSecond[] = L"明亮光华国安邦兴家泰和平春秋山水云海松柏";
    return std::wstring(L"王") + kFirst[(i / 20) % 15] + kSecond[i % 20];
}
inline std::wstring ClanMemberText(int i, int persons) {
    static const wchar_t* const kRanks[] = {L"长", L"次", L"三"};
    static const wchar_t* const kCounts[] = {L"一", L"二", L"三"};
    std::wstring text = ClanMemberName(i);
    if (i > 0) text += L"，" + ClanMemberName((i - 1) / 3) + kRanks[(i - 1) % 3] + L"子";
    text += i % 7 == 0 ? L"，生于清乾隆四十五年" : L"，生于清嘉庆五年";
    std::wstring sons;
    int n = 0;
    for (int son = 3 * i + 1; son <= 3 * i + 3 && son < persons; ++son, ++n) sons += ClanMemberName(son) + L"/";
    if (n > 0) text += std::wstring(L"，生子") + kCounts[n - 1] + L"/" + sons;
    return text;
}

// Calls act once with the first visible top-level window of this thread
// whose caption begins with prefix (the preview's caption ends with its
// side count, which the test learns from it). A thread timer, so it fires
// inside every modal loop.
class CaptionPrefixWatch {
public:
    CaptionPrefixWatch(std::wstring prefix, std::function<void(HWND)> act)
        : m_prefix(std::move(prefix)), m_act(std::move(act)) {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 100, Tick);
    }
    ~CaptionPrefixWatch() {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    bool Acted() const { return m_acted; }

private:
    static BOOL CALLBACK Find(HWND window, LPARAM param) {
        auto* self = reinterpret_cast<CaptionPrefixWatch*>(param);
        wchar_t caption[512] = {};
        GetWindowTextW(window, caption, 512);
        if (IsWindowVisible(window) && std::wstring(caption).rfind(self->m_prefix, 0) == 0) {
            self->m_found = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        CaptionPrefixWatch* self = s_current;
        if (!self || self->m_acted) return;
        self->m_found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(self));
        if (!self->m_found) return;
        self->m_acted = true;
        self->m_act(self->m_found);
    }
    static inline CaptionPrefixWatch* s_current = nullptr;
    std::wstring m_prefix;
    std::function<void(HWND)> m_act;
    HWND m_found = nullptr;
    bool m_acted = false;
    UINT_PTR m_timer = 0;
};

inline std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

class PreviewClanTest : public EntryWindowTest {
protected:
    // The wizard's genealogy 王氏宗谱 in the style, founded by clan member 0
    // of a clan of `persons`.
    void MakeClanGenealogy(int styleCode, int persons) {
        NewGenealogyPlan plan;
        plan.programFolder = m_root.Path();
        plan.key = InstallationKey();
        plan.name = L"王氏宗谱";
        plan.surname = L"王";
        plan.lineageName = L"王氏世系";
        LineageNameParts parts;
        parts.name = parts.chartName = plan.lineageName;
        plan.lineageText = PackLineageName(parts);
        plan.styleCode = styleCode;
        GenealogyTextEngine engine;
        PersonRecord founder;
        KString text = ClanMemberText(0, persons).c_str();
        ASSERT_TRUE(engine.ParseEntry(text, &founder, true)) << engine.GetErrorCode();
        founder.sb_fu = L"始祖";
        std::wstring path;
        ASSERT_EQ(CreateNewGenealogyFile(plan, founder, engine, path), NewGenealogyFailure::None);
    }
    // Members 1 .. persons-1 typed into the form and added, each under his father.
    void EnterClan(int persons) {
        for (int i = 1; i < persons; ++i) {
            Enter(ClanMemberText(i, persons));
            ASSERT_GT(IdOf(ClanMemberName(i).c_str()), 0) << Utf8(ClanMemberText(i, persons));
        }
        ASSERT_EQ(PersonCount(), persons);
    }
};
