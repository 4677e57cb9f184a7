#pragma once
// A fresh run of the entry program for a test: the sample project's settings
// from the test program's string table, the data files in a scratch folder.
#include "entry/ExchangeDocument.h"
#include "framework/KBalloonTip.h"
#include "framework/KCommonControls.h"
#include "framework/KMessageSeam.h"
#include "scrivlet/EntrySession.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScrivletTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadRichEditLibrary(L"Msftedit.dll"));
        ASSERT_TRUE(InitCommonControlClasses(ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES));
        EntrySession& s = EntrySession::Current();
        s.Reset();
        s.Apply(ProjectSettings::Load(::GetModuleHandleW(nullptr)));
        s.dataFolder = m_folder.Path().c_str();
    }
    void TearDown() override {
        KBalloonTip::Close();
        EntrySession::Current().Reset();
    }
    // Settings other than the shipped ones.
    void UseSettings(int laopu, int sushi, int generations) {
        ProjectSettings p = EntrySession::Current().settings;
        p.laopuMode = laopu;
        p.sushiMode = sushi;
        p.generationsPerLineage = generations;
        EntrySession::Current().Apply(p);
    }
    const std::wstring Key() const { return EntrySession::Current().settings.key.GetString(); }
    // A data file of the project (or of another key) in the program folder.
    std::wstring MakeDataFile(const wchar_t* name, const wchar_t* key = nullptr) {
        const std::wstring path = m_folder.File(name);
        ZpConfig config;
        config.laopuMode = EntrySession::Current().settings.laopuMode;
        config.sushiMode = EntrySession::Current().settings.sushiMode;
        config.userinfo = key ? key : Key();
        EXPECT_EQ(ZpDocument::Create(path.c_str(), config), ZpDocument::CreateResult::Created);
        return path;
    }
    // Opens a data file with one volume as the start dialog's OK does; returns the bookid.
    int OpenSession(const wchar_t* file = L"t.ZP", const wchar_t* volume = L"卷一") {
        const std::wstring path = MakeDataFile(file);
        EntrySession& s = EntrySession::Current();
        EXPECT_TRUE(ZpDocument::Open(s.database, path.c_str()));
        s.volumeId = ZpDocument::AddVolume(s.database, volume);
        s.dataFileName = file;
        s.volumeName = volume;
        return s.volumeId;
    }
    KDatabase& Db() { return EntrySession::Current().database; }

    testsupport::ScratchFolder m_folder{L"scrivlet"};
};

// Message boxes answered by a script of answers; every box asked is kept.
struct AskedBox {
    std::wstring text;
    UINT icon;
    UINT buttons;
};
class MessageBoxAnswers {
public:
    explicit MessageBoxAnswers(std::vector<int> answers = {})
        : m_answers(std::move(answers)), m_responder([this](const KMessageBoxRequest& r) {
              asked.push_back({r.text ? r.text : L"", r.flags & MB_ICONMASK, r.flags & MB_TYPEMASK});
              return asked.size() <= m_answers.size() ? m_answers[asked.size() - 1] : IDOK;
          }) {}
    std::vector<AskedBox> asked;
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> t;
        for (const AskedBox& a : asked) t.push_back(a.text);
        return t;
    }

private:
    std::vector<int> m_answers;
    KScopedMessageBoxResponder m_responder;
};
