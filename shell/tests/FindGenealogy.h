#pragma once
// A genealogy in the application database, opened as the session sees it
// (person table, lineage set, layout settings), whose persons the test types
// as genealogy text and links through the real insertion, for the searches
// and result lists that read the open genealogy.
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "lineage/tests/LinkingTestSupport.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/RecordLists.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/LayoutSettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The persons most search tests look through, below the founder 王始祖 (who
// lists 王德 and 王仁): four generations, a courtesy name, a name ending in 公,
// birth years in three eras, a child listed with a note, texts with 张 and 三
// in both orders.
inline const wchar_t* const kFindFounder = L"王始祖，生子二/王德/王仁/";
inline const wchar_t* const kFindFamily[] = {
    L"王德，王始祖长子，字德明，生于清乾隆四十五年，生子二/王明/王亮（早卒）/，生女一/秀英/",
    L"王仁，王始祖次子，生于清嘉庆五年，师从张氏学文三年，生子一/王德明/",
    L"王明，王德长子，生于清乾隆六十年，三岁随母归张氏，生子一/王光公/",
    L"王亮，王德次子，早卒，生子二/王东/王华/",
    L"秀英，王德长女，适李门",
    L"王德明，王仁长子，生于清道光三年，生子一/王华/",
    L"王光公，王明长子",
};

// Parses the text and inserts the person with his father searched, as the
// entry form does; the new id, -1 when refused, -2 when the text does not parse.
inline int InsertPersonText(const LinkingContext& context, const wchar_t* source) {
    GenealogyTextEngine engine;
    PersonRecord r;
    KString text(source);
    if (!engine.ParseEntry(text, &r, false)) return -2;
    const int id = engine.InsertPerson(context, &r, -1, 0, 0, true, -1, 0, 0);
    if (id < 0)
        std::printf("insert of %s refused: code %d\n", ::testing::PrintToString(std::wstring(source)).c_str(),
                    engine.GetErrorCode());
    return id;
}

// Replaces the genealogy text of the first person of that name.
inline bool SetPersonText(KDatabase& db, const wchar_t* name, const std::wstring& text) {
    const wchar_t* texts[] = {text.c_str(), name};
    KRecordset update(&db);
    return update.Open(L"UPDATE [tblShiBiao] SET sb_text=?1 WHERE sb_min=?2", texts, 2);
}

// A text on which "(甲|甲甲)*丙" backtracks for ever: a long run of 甲 that the
// 乙 before the 丙 makes fail in every split.
inline std::wstring RunawayText() { return std::wstring(60, L'甲') + L"乙丙"; }

// The founder of a fresh genealogy (record 1, no father) in the generation.
inline int InsertFounder(const LinkingContext& context, const wchar_t* source, int generation) {
    PersonRecord founder;
    KString text(source);
    GenealogyTextEngine engine;
    if (!engine.ParseEntry(text, &founder, true)) return -2;
    founder.sb_fuid = -1;
    founder.sb_shi = static_cast<std::int16_t>(generation);
    founder.sb_bei = -1;
    founder.sb_yxid = -1;
    return engine.InsertPerson(context, &founder, -1, 0, 0, false, -1, 0, 0);
}

// The id of the first person of that name in the genealogy, or -1.
inline int PersonIdOf(KDatabase& db, const wchar_t* name) {
    const wchar_t* texts[] = {name};
    KRecordset rows(&db);
    if (!rows.Open(L"SELECT sb_id FROM [tblShiBiao] WHERE sb_min=?1 ORDER BY sb_id", texts, 1) || rows.IsEOF())
        return -1;
    return rows.GetInt(0, -1);
}

class FindGenealogy : public ::testing::Test {
protected:
    void SetUp() override { OpenGenealogy(1); }
    void TearDown() override {
        m_assigner.reset();
        m_session.Reset();
        ForgetSiblingRankAnswer();
    }

    // A fresh genealogy whose founder 王始祖 stands in firstGeneration.
    void OpenGenealogy(int firstGeneration, int workMode = 0) {
        m_assigner.reset();
        m_session.Reset();
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        rows.founderLineageText = L"王氏世系";
        rows.founderGeneration = firstGeneration;
        rows.workMode = workMode;
        static int serial = 0;
        m_path = m_folder.File((L"f" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(m_session.database, m_path.c_str(), nullptr, 0, rows));
        LoadLayoutSettings(m_session.database, m_session.layout);
        GenealogySession& session = m_session;
        session.name = L"王氏宗谱";
        session.personTable = L"tblShiBiao";
        session.lineageTable = L"tblShiXi";
        session.lineageColumn = L"sb_sxid";
        session.generationBase = firstGeneration - 1;
        session.workMode = workMode ? WorkMode::FamilyTree : WorkMode::Professional;
        m_context = LinkingContext::Read(m_session.database, L"tblShiBiao", m_session.layout);
        m_context.dialogs = &m_dialogs;
        m_assigner = std::make_unique<BlockLineageAssigner>(m_context);
        m_context.lineages = m_assigner.get();
        ASSERT_EQ(InsertFounder(m_context, kFindFounder, firstGeneration), 1);
    }

    int Insert(const wchar_t* source) { return InsertPersonText(m_context, source); }

    void AddFamily() {
        for (const wchar_t* text : kFindFamily) ASSERT_GT(Insert(text), 0);
    }

    int IdOf(const wchar_t* name) { return PersonIdOf(m_session.database, name); }

    // The sb_min of every row of the query, in its order.
    std::vector<std::wstring> Names(const RecordListQuery& query, bool* opened = nullptr) {
        std::vector<std::wstring> names;
        KRecordset rows(&m_session.database);
        const bool ok = query.Open(rows);
        if (opened) *opened = ok;
        if (!ok) return names;
        for (; !rows.IsEOF(); rows.MoveNext()) names.push_back(rows.GetText(2) ? rows.GetText(2) : L"");
        return names;
    }
    static std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(JoinInvariantFaults(faults));
    }

    testsupport::ScratchFolder m_folder;
    GenealogySession m_session;  // the test's open genealogy
    std::wstring m_path;
    LinkingContext m_context;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
};
