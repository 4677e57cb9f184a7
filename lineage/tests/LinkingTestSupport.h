#pragma once
// A genealogy made by the schema code with its founder, the real lineage
// assignment behind InsertPerson, and dialogs answered by the test.
#include "framework/KDatabase.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/FatherLinking.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/VolumeInvariants.h"
#include "textengine/BoundQuery.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// UTF-8 of a text for test messages.
inline std::string NarrowText(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A genealogy of the 王 clan with the old book's lineages (tblYuanXi) at path.
inline bool CreateOldBookGenealogy(KDatabase& db, const std::wstring& path) {
    NewGenealogyRows rows;
    rows.surname = L"王";
    rows.name = L"王氏宗谱";
    rows.withOldLineages = true;
    return CreateGenealogyDatabase(db, path.c_str(), nullptr, 0, rows);
}

// A record as a caller that chose the father itself hands it to InsertPerson
// (link false): father, generation, relation code and old lineage set.
inline PersonRecord ChosenFatherRecord(const wchar_t* name, int father, int generation, int code, int oldLineage) {
    PersonRecord r;
    r.sb_min = name;
    r.sb_fu = father == -1 ? L"" : L"王始";
    r.sb_fuid = father;
    r.sb_shi = static_cast<std::int16_t>(generation);
    r.sb_bei = static_cast<std::int16_t>(code);
    r.sb_yxid = oldLineage;
    return r;
}

// Answers every question of the linking as the test scripted it and records
// what was asked.
class ScriptedDialogs : public LinkingDialogs {
public:
    int chooseFather = 0;
    bool renameOk = false;
    std::wstring renameTo;  // the child's new name on OK (empty: keep)
    int bindSameName = 0;   // index + 1 into the candidates, 0 cancels
    int fatherLineage = 0;
    SiblingRankAnswer rankAnswer = SiblingRankAnswer::kNo;  // keep what was entered
    bool honorific = false;

    int chooseFatherCalls = 0, renameCalls = 0, bindCalls = 0, lineageCalls = 0, rankCalls = 0, warnCalls = 0;
    std::vector<FatherCandidate> lastCandidates;
    std::wstring lastMessage;

    int ChooseFather(const LinkingContext&, const PersonRecord&, int, int, int) override {
        ++chooseFatherCalls;
        return chooseFather;
    }
    bool RenameChild(const LinkingContext&, int, PersonRecord* person) override {
        ++renameCalls;
        if (renameOk && !renameTo.empty()) person->sb_min = renameTo.c_str();
        return renameOk;
    }
    int BindSameName(const LinkingContext&, const std::vector<FatherCandidate>& candidates,
                     const PersonRecord&) override {
        ++bindCalls;
        lastCandidates = candidates;
        return bindSameName > 0 && bindSameName <= static_cast<int>(candidates.size()) ? candidates[bindSameName - 1].id
                                                                                       : 0;
    }
    int ChooseFatherLineage(const LinkingContext&, const std::vector<FatherCandidate>& candidates, const PersonRecord&,
                            int* oldLineage) override {
        ++lineageCalls;
        lastCandidates = candidates;
        if (fatherLineage == 0 || candidates.empty()) return 0;
        *oldLineage = fatherLineage;
        return candidates[0].id;
    }
    SiblingRankAnswer AskSiblingRank(const wchar_t* message, bool* remember) override {
        ++rankCalls;
        lastMessage = message;
        *remember = false;
        return rankAnswer;
    }
    void Warn(const wchar_t* message) override {
        ++warnCalls;
        lastMessage = message;
    }
    bool AskHonorific(const wchar_t*) override { return honorific; }
    int CorrectLineage(const LinkingContext&, const std::vector<FatherCandidate>& candidates,
                       const PersonRecord&) override {
        lastCandidates = candidates;
        return 0;
    }
};

// The context of the person table with the scripted dialogs and the real
// lineage assignment, and the founder 王始 (generation 1, old lineage 1, record
// 1) inserted into it as a caller that needs no father search inserts him.
inline void ReadContextWithFounder(KDatabase& db, LayoutSettings& settings, ScriptedDialogs& dialogs,
                                   LinkingContext& context, std::unique_ptr<BlockLineageAssigner>& assigner) {
    context = LinkingContext::Read(db, L"tblShiBiao", settings);
    context.dialogs = &dialogs;
    assigner = std::make_unique<BlockLineageAssigner>(context);
    context.lineages = assigner.get();
    PersonRecord founder = ChosenFatherRecord(L"王始", -1, 1, -1, 1);
    GenealogyTextEngine engine;
    ASSERT_EQ(engine.InsertPerson(context, &founder, -1, 0, 0, false, -1, 0, 0), 1) << engine.GetErrorCode();
}

class LinkingGenealogy : public ::testing::Test {
protected:
    void SetUp() override { Open(0); }
    void TearDown() override {
        m_assigner.reset();
        m_db.Close();
        ForgetSiblingRankAnswer();
    }

    // A fresh genealogy with generationsPerLineage generations per lineage
    // (0: unlimited), its founder 王始祖 (generation 1, record 1) inserted
    // through InsertPerson.
    void Open(int generationsPerLineage, const wchar_t* founderText = L"王始祖，生子二/王德/王仁/") {
        m_assigner.reset();
        m_db.Close();
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        rows.founderLineageText = L"王氏世系";
        static int serial = 0;
        m_path = m_folder.File((L"l" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_path.c_str(), nullptr, 0, rows));
        m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(generationsPerLineage));
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
        m_context.dialogs = &m_dialogs;
        m_assigner = std::make_unique<BlockLineageAssigner>(m_context);
        m_context.lineages = m_assigner.get();
        PersonRecord founder;
        KString text(founderText);
        GenealogyTextEngine engine;
        ASSERT_TRUE(engine.ParseEntry(text, &founder, true));
        founder.sb_fuid = -1;
        founder.sb_shi = 1;
        founder.sb_bei = -1;
        founder.sb_yxid = -1;
        ASSERT_EQ(engine.InsertPerson(m_context, &founder, -1, 0, 0, false, -1, 0, 0), 1) << engine.GetErrorCode();
        ExpectSound();
    }

    // Parses and inserts with the father searched; the new id, or -1 (code in
    // m_lastCode), -2 when the text does not parse.
    int Insert(const wchar_t* source, int generation = -1, PersonRecord* out = nullptr) {
        return InsertUnder(source, -1, generation, out);
    }
    // The same under a father the caller chose (the family-tree form's way).
    int InsertUnder(const wchar_t* source, int fatherId, int generation = -1, PersonRecord* out = nullptr) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text(source);
        if (!engine.ParseEntry(text, &r, false)) return -2;
        const int id = engine.InsertPerson(m_context, &r, fatherId, 0, 0, true, generation, 0, 0);
        m_lastCode = engine.GetErrorCode();
        if (id < 0) std::printf("insert of %s refused: code %d\n", Narrow(source).c_str(), m_lastCode);
        if (out) *out = r;
        ExpectSound();
        return id;
    }

    void ExpectSound() {
        const std::vector<std::wstring> faults = CheckVolumeInvariants(m_context);
        EXPECT_TRUE(faults.empty()) << Narrow(JoinInvariantFaults(faults));
    }

    static std::string Narrow(const std::wstring& w) { return NarrowText(w); }

    int IdOf(const wchar_t* name) {
        BoundQuery q(m_db, L"SELECT sb_id FROM [tblShiBiao] WHERE sb_min=?1 ORDER BY sb_id");
        q.Bind(1, name);
        return q.Next() ? q.Int(0) : -1;
    }
    int Column(int id, const wchar_t* column) {
        return m_db.QueryIntF(L"SELECT %s FROM [tblShiBiao] WHERE sb_id=%d", column, id);
    }
    std::wstring Text(int id, const wchar_t* column) {
        BoundQuery q(m_db, L"SELECT %s FROM [tblShiBiao] WHERE sb_id=?1", column);
        q.Bind(1, id);
        return q.Next() ? q.Text(0) : std::wstring();
    }
    // The names in print order.
    std::vector<std::wstring> PrintOrder() {
        std::vector<std::wstring> names;
        BoundQuery q(m_db, L"SELECT sb_min FROM [tblShiBiao] ORDER BY sb_prnord");
        while (q.Next()) names.push_back(q.Text(0));
        return names;
    }

    testsupport::ScratchFolder m_folder;
    std::wstring m_path;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<BlockLineageAssigner> m_assigner;
    int m_lastCode = 0;
};
