#pragma once
// A genealogy of its own for a lineage test, made and dropped with the
// fixture: a new genealogy's rows (姓氏 李, 李氏宗谱; BOOKID with 卷一 of type 1
// and of type 2) in a scratch folder of the test, volumes added with their
// texts bound, and a layout record of its own.
#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/BoundQuery.h"

#include <gtest/gtest.h>

#include <string>

class GenealogyFixture : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override { m_db.Close(); }

    // Makes and opens a new genealogy in place of the open one; rows: what
    // the test's genealogy has other than the name and surname.
    void OpenNewGenealogy(NewGenealogyRows rows) {
        m_db.Close();
        rows.surname = L"李";
        rows.name = L"李氏宗谱";
        static int serial = 0;
        const std::wstring file = m_root.File((L"g" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, file.c_str(), nullptr, 0, rows));
    }

    // A BOOKID row; returns its bkid.
    int AddVolume(const wchar_t* name, int type, int order, const wchar_t* table = L"") {
        BoundQuery insert(m_db, L"INSERT INTO [BOOKID](name,tblname,pgstart,type,bkord,func) VALUES(?1,?2,0,?3,?4,3)");
        insert.Bind(1, name).Bind(2, table).Bind(3, type).Bind(4, order);
        EXPECT_TRUE(insert.Run());
        return static_cast<int>(m_db.LastInsertRowId());
    }

    testsupport::ScratchFolder m_root;
    KDatabase m_db;             // the test's genealogy
    LayoutSettings m_settings;  // its layout record (a new, empty one)
};
