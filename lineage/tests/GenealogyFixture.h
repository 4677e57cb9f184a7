#pragma once
// A genealogy of its own on the application database for a lineage test: a
// new genealogy's rows (姓氏 李, 李氏宗谱; BOOKID with 卷一 of type 1 and of
// type 2) in a scratch folder of the test, volumes added with their texts
// bound, the layout settings as they were restored after the test.
#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/BoundQuery.h"

#include <gtest/gtest.h>

#include <string>

class GenealogyFixture : public ::testing::Test {
protected:
    void SetUp() override { m_savedSettings = LayoutSettings::Current(); }
    void TearDown() override {
        ApplicationDatabase.Close();
        LayoutSettings::Current() = m_savedSettings;
    }

    // Makes and opens a new genealogy in place of the open one; rows: what
    // the test's genealogy has other than the name and surname.
    void OpenNewGenealogy(NewGenealogyRows rows) {
        ApplicationDatabase.Close();
        rows.surname = L"李";
        rows.name = L"李氏宗谱";
        static int serial = 0;
        const std::wstring file = m_root.File((L"g" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(ApplicationDatabase, file.c_str(), nullptr, 0, rows));
    }

    // A BOOKID row; returns its bkid.
    int AddVolume(const wchar_t* name, int type, int order, const wchar_t* table = L"") {
        BoundQuery insert(ApplicationDatabase,
                          L"INSERT INTO [BOOKID](name,tblname,pgstart,type,bkord,func) VALUES(?1,?2,0,?3,?4,3)");
        insert.Bind(1, name).Bind(2, table).Bind(3, type).Bind(4, order);
        EXPECT_TRUE(insert.Run());
        return static_cast<int>(ApplicationDatabase.LastInsertRowId());
    }

    testsupport::ScratchFolder m_root;
    LayoutSettings m_savedSettings;
};
