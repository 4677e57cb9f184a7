#pragma once
// A genealogy of its own on the application database for the volume tests:
// BOOKID as a new genealogy has it (卷一 of type 1 and of type 2), more
// volumes added with their names bound.
#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Open(false);
        m_savedSettings = LayoutSettings::Current();
    }
    void TearDown() override {
        ApplicationDatabase.Close();
        LayoutSettings::Current() = m_savedSettings;
    }

    void Open(bool withOldLineages) {
        ApplicationDatabase.Close();
        NewGenealogyRows rows;
        rows.surname = L"李";
        rows.name = L"李氏宗谱";
        rows.withOldLineages = withOldLineages;
        rows.workMode = 1;
        static int serial = 0;
        const std::wstring file = m_root.File((L"v" + std::to_wstring(++serial) + L".ZPD").c_str());
        ASSERT_TRUE(CreateGenealogyDatabase(ApplicationDatabase, file.c_str(), nullptr, 0, rows));
    }

    // A BOOKID row; returns its bkid.
    int AddVolume(const wchar_t* name, int type, int order, const wchar_t* table = L"") {
        sqlite3_stmt* stmt = ApplicationDatabase.Prepare(
            L"INSERT INTO [BOOKID](name, tblname, pgstart, type, bkord, func) VALUES(?1, ?2, 0, ?3, ?4, 3)");
        EXPECT_NE(stmt, nullptr);
        KDatabase::BindText(stmt, 1, name);
        KDatabase::BindText(stmt, 2, table);
        KDatabase::BindInt(stmt, 3, type);
        KDatabase::BindInt(stmt, 4, order);
        EXPECT_TRUE(KDatabase::StepAndFinalize(stmt));
        return static_cast<int>(ApplicationDatabase.LastInsertRowId());
    }

    testsupport::ScratchFolder m_root;
    LayoutSettings m_savedSettings;
};
