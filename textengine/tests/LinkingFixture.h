#pragma once
// A fresh genealogy made by the schema code, with rows written straight into
// its person table for the searches that read them.
#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/LinkingContext.h"
#include "textengine/BoundQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class LinkingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        static int serial = 0;
        const std::wstring path = m_folder.File((L"g" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, path.c_str(), nullptr, 0, rows));
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    }

    // A row with the given columns (name, value) besides name, father,
    // generation and relation; the print order follows the row id.
    int AddRow(const wchar_t* name, int fatherId, int generation, int relation,
               const std::vector<std::pair<std::wstring, std::wstring>>& texts = {}, int bx = 0, int detail = -1) {
        std::wstring columns = L"sb_min,sb_fuid,sb_shi,sb_bei,sb_bx,sb_detail,sb_prnord";
        std::wstring values = L"?1,?2,?3,?4,?5,?6,(SELECT IFNULL(MAX(sb_prnord),0)+1 FROM [tblShiBiao])";
        for (size_t i = 0; i < texts.size(); ++i) {
            columns += L"," + texts[i].first;
            values += L",?" + std::to_wstring(i + 7);
        }
        BoundQuery q(m_db, L"INSERT INTO [tblShiBiao](%s) VALUES(%s)", columns.c_str(), values.c_str());
        q.Bind(1, name).Bind(2, fatherId).Bind(3, generation).Bind(4, relation).Bind(5, bx).Bind(6, detail);
        for (size_t i = 0; i < texts.size(); ++i) q.Bind(static_cast<int>(i) + 7, texts[i].second);
        EXPECT_TRUE(q.Run());
        return static_cast<int>(m_db.LastInsertRowId());
    }

    int IntOf(const wchar_t* sql) { return m_db.QueryInt(sql); }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
};
