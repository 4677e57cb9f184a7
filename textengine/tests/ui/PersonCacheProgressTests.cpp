/*
 * Loads a genealogy of a thousand persons into PersonCache and checks both the entries and what
 * the loading does to a progress dialog. The database is written once for the suite and shared
 * through static members; each test then begins the cache itself, and TearDown ends it. Loading
 * doubles the range of the dialog and uses the first half, leaving the second to the caller's own
 * work, and Cancel is off until it is done.
 */
#include "textengine/PersonCache.h"

#include "framework/KDatabase.h"
#include "framework/KProgressDlg.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/GenealogyTextEngine.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace {

constexpr int kPersons = 1000;

// One genealogy of a thousand persons for every case: writing them is the
// slow part, reading them back is what is tested.
class CacheWithProgress : public ::testing::Test {
protected:
    // Runs once, before the first test. The ids are kept in the order of insertion, so s_ids[i] is
    // the person whose text was made from i.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::ScratchFolder>();
        s_db = std::make_unique<KDatabase>();
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        const std::wstring path = s_folder->File(L"Wang.ZPD");
        ASSERT_TRUE(CreateGenealogyDatabase(*s_db, path.c_str(), nullptr, 0, rows));
        // One transaction around all the inserts; otherwise SQLite would commit each row by
        // itself, which is far slower. The result is handed to the commit below.
        const bool began = s_db->BeginTransaction();
        GenealogyTextEngine engine;
        for (int i = 0; i < kPersons; ++i) {
            wchar_t year[8];
            // The years run from 1 to 60 and start again. 乾隆 1 is 1736, so i = 0 gives 1736, i =
            // 59 gives 1795 and i = 60 gives 1736 again.
            NumberToChinese(1 + i % 60, year, true);
            wchar_t text[128];
            swprintf(text, 128, L"王%d，王父长子，生于乾隆%ls年三月初五日，配李氏，李妣殁于嘉庆元年", i, year);
            KString source(text);
            PersonRecord r;
            ASSERT_TRUE(engine.ParseEntry(source, &r, false));
            const int id = engine.InsertPersonRow(s_db.get(), &r);
            ASSERT_GT(id, 0);
            s_ids.push_back(id);
        }
        ASSERT_TRUE(s_db->CommitTransaction(began));
    }
    static void TearDownTestSuite() {
        // The database goes first, so that its file is closed when the folder is removed.
        s_db.reset();
        s_folder.reset();
        s_ids.clear();
    }
    // Each case takes exactly one reference.
    void TearDown() override { PersonCache::End(); }

    PersonReadContext Context() const {
        PersonReadContext context;
        context.db = s_db.get();
        return context;
    }
    // Works out the expected birth year from i just as the writing did; the spouse's 嘉庆元年 is 1796
    // for everybody. A failed ASSERT here leaves this helper only, and the calling test goes on.
    static void ExpectEveryPersonLoaded() {
        ASSERT_EQ(PersonCache::Count(), kPersons);
        for (int i = 0; i < kPersons; ++i) {
            const PersonCacheEntry* e = PersonCache::Find(s_ids[i]);
            ASSERT_NE(e, nullptr) << i;
            EXPECT_EQ(e->dates.birthYear, 1736 + i % 60) << i;
            ASSERT_EQ(e->spouses.size(), 1u) << i;
            EXPECT_EQ(e->spouses[0].deathYear, 1796) << i;
        }
    }
    // Asks the bar control itself, so the check covers what the user sees and not just what the
    // dialog object remembers.
    static int BarPosition(const KProgressDlg& progress) {
        return static_cast<int>(::SendDlgItemMessageW(progress.Window(), KProgressDlg::kBarId, PBM_GETPOS, 0, 0));
    }

    static std::unique_ptr<testsupport::ScratchFolder> s_folder;
    static std::unique_ptr<KDatabase> s_db;
    static std::vector<int> s_ids;
};

std::unique_ptr<testsupport::ScratchFolder> CacheWithProgress::s_folder;
std::unique_ptr<KDatabase> CacheWithProgress::s_db;
std::vector<int> CacheWithProgress::s_ids;

}  // namespace

TEST_F(CacheWithProgress, LoadingFillsTheFirstHalfOfTheDoubledRange) {
    KProgressDlg progress;
    ASSERT_TRUE(progress.Create(L"校对", true, 1, 300));
    // The range is set before loading, since Begin doubles what it finds: 0 to 1000 becomes 0 to
    // 2000, and the bar ends at 1000.
    progress.SetRange(0, kPersons);
    ASSERT_TRUE(PersonCache::Begin(true, Context(), &progress));
    int low = -1;
    int high = -1;
    progress.GetRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2 * kPersons);
    EXPECT_EQ(BarPosition(progress), kPersons) << "one step a row";
    EXPECT_TRUE(progress.IsCancelEnabled()) << "Cancel is given back after the loading";
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(progress.Window(), KProgressDlg::kCancelId)));
    ExpectEveryPersonLoaded();
    // The caller's own work, in the second half, can be cancelled.
    ::SendMessageW(::GetDlgItem(progress.Window(), KProgressDlg::kCancelId), BM_CLICK, 0, 0);
    // The click was sent to the button, so it has been handled by the time this asks.
    EXPECT_TRUE(progress.CheckCancel());
}

TEST_F(CacheWithProgress, ARangeNotStartingAtZeroIsDoubledFromItsLowEnd) {
    KProgressDlg progress;
    ASSERT_TRUE(progress.Create(L"校对", false, 1, 300));
    // The span is doubled, not the upper end: 100 to 1100 becomes 100 to 2100, and after a
    // thousand rows the bar stands at 1100.
    progress.SetRange(100, 100 + kPersons);
    progress.SetPos(100);
    ASSERT_TRUE(PersonCache::Begin(true, Context(), &progress));
    int low = -1;
    int high = -1;
    progress.GetRange(&low, &high);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 100 + 2 * kPersons);
    EXPECT_EQ(BarPosition(progress), 100 + kPersons);
    EXPECT_TRUE(progress.IsCancelEnabled()) << "Cancel is enabled after the loading, even on a dialog made without";
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(progress.Window(), KProgressDlg::kCancelId)));
    ExpectEveryPersonLoaded();
    // The caller's own work, in the second half, can be cancelled.
    ::SendMessageW(::GetDlgItem(progress.Window(), KProgressDlg::kCancelId), BM_CLICK, 0, 0);
    EXPECT_TRUE(progress.CheckCancel());
}

TEST_F(CacheWithProgress, EscDuringTheLoadingClosesTheDialogButDoesNotCutTheLoading) {
    KProgressDlg progress;
    ASSERT_TRUE(progress.Create(L"校对", true, 1, 300));
    progress.SetRange(0, kPersons);
    ::PostMessageW(progress.Window(), WM_CHAR, VK_ESCAPE, 1);
    // The Esc was posted, so it waits in the queue until the loading handles messages, at a time
    // when cancelling is off.
    ASSERT_TRUE(PersonCache::Begin(true, Context(), &progress));
    EXPECT_EQ(progress.Window(), nullptr) << "Esc still ends the dialog";
    EXPECT_FALSE(progress.CheckCancel()) << "cancelling was off while loading";
    // The dialog is gone by now, yet all persons must be there: a cache cut short would be taken
    // for a complete one.
    ExpectEveryPersonLoaded();
}

TEST_F(CacheWithProgress, WithoutADialogTheCacheLoadsAsBefore) {
    // The dialog is optional; a null pointer loads the same entries without progress.
    ASSERT_TRUE(PersonCache::Begin(true, Context(), nullptr));
    ExpectEveryPersonLoaded();
}
