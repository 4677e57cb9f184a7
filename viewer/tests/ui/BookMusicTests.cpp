// The book's music files and play list: each entry written to a new file of
// the run's folder, unusable extensions refused, the tracks played in turn
// through DirectSound (the test run's ALSA null device), tracks that do not
// play deleted, and nothing of the book left in the folder at the end.
#include "viewer/BookMusic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testsupport/TestFiles.h"
#include "viewer/tests/ui/MusicTestSupport.h"

namespace {

using musictest::EndWindow;

// The names of the files in the folder.
std::set<std::wstring> FilesIn(const testsupport::ScratchFolder& folder) {
    // A set, because the order in which the system lists files is not to be relied on.
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder.Path() + L"\\*").c_str(), &found);
    // Reached when the search cannot start, for instance when the folder does not exist; the
    // result is then the empty set.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        // The pattern also matches these two entries, which would keep an empty folder from
        // comparing as empty.
        if (name != L"." && name != L"..") names.insert(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return names;
}

// The play list takes its folder with the closing backslash, and the test for "inside the folder"
// uses the same form.
std::wstring Folder(const testsupport::ScratchFolder& folder) { return folder.Path() + L"\\"; }

struct ExtensionCase {
    const char* name;
    std::string bytes;  // the 32-byte field's content
    // How many bytes of the field may be read, which can be fewer than the 32 it has.
    size_t capacity;
    const char* usable;  // null: refused
};

class MusicExtensions : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(MusicExtensions, AreAFewLettersOrDigits) {
    std::string field = GetParam().bytes;
    // Pads short contents with zeros and cuts long ones: forty letters become 32 with no zero
    // among them.
    field.resize(32, '\0');
    // Filled beforehand, so a refusal has to clear it and cannot merely leave it alone.
    std::string out = "left over";
    const bool usable = UsableMusicExtension(field.data(), GetParam().capacity, out);
    EXPECT_EQ(usable, GetParam().usable != nullptr);
    EXPECT_EQ(out, GetParam().usable ? GetParam().usable : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MusicExtensions,
    ::testing::Values(
        ExtensionCase{"mp3", "mp3", 32, "mp3"}, ExtensionCase{"upperWav", "WAV", 32, "WAV"},
        ExtensionCase{"wma", "wma", 32, "wma"},
        // No terminating zero within the field: read within it.
        ExtensionCase{"unterminated", "mp3", 3, "mp3"}, ExtensionCase{"parentFolders", "..\\..\\x", 32, nullptr},
        ExtensionCase{"separator", "mp3\\exe", 32, nullptr}, ExtensionCase{"slash", "mp3/exe", 32, nullptr},
        ExtensionCase{"dot", "mp3.exe", 32, nullptr}, ExtensionCase{"drive", "c:", 32, nullptr},
        ExtensionCase{"space", "mp 3", 32, nullptr}, ExtensionCase{"empty", "", 32, nullptr},
        ExtensionCase{"fortyCharacters", std::string(40, 'a'), 32, nullptr},
        ExtensionCase{"nineCharacters", "abcdefghi", 32, nullptr}, ExtensionCase{"highBytes", "\xCE\xD2", 32, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookPlayList, WritesEachTrackToANewFileAndLeavesNoPlaceholder) {
    testsupport::ScratchFolder folder(L"folivue-music");
    // The second track is no real MP3. Adding does not look at the contents; whether a track can
    // be played shows when its turn comes.
    const std::string first = musictest::ToneWavBytes(0.1, 22050, 1, 16), second = "ID3 not really";
    {
        // The inner block ends the list's life before the folder is looked at for the last time.
        BookPlayList list(Folder(folder).c_str());
        ASSERT_TRUE(list.AddTrack("wav", 32, first.data(), std::uint32_t(first.size())));
        ASSERT_TRUE(list.AddTrack("MP3", 32, second.data(), std::uint32_t(second.size())));
        // The extension is what makes these two fail; the count below shows that they leave no
        // entry behind.
        EXPECT_FALSE(list.AddTrack("..\\x", 32, second.data(), 4));
        EXPECT_FALSE(list.AddTrack("exe\\", 32, second.data(), 4));
        ASSERT_EQ(list.Count(), 2);
        const std::set<std::wstring> names = FilesIn(folder);
        ASSERT_EQ(names.size(), 2u) << "one file a track, no empty *.tmp beside them";
        KPosition at = list.Paths().GetHeadPosition();
        // The paths come in the order of adding, and the first call moves the position on before
        // the second reads it.
        const std::wstring a = list.Paths().GetNext(at).GetString(), b = list.Paths().GetNext(at).GetString();
        EXPECT_EQ(a.substr(a.size() - 4), L".wav");
        // The extension keeps its capitals.
        EXPECT_EQ(b.substr(b.size() - 4), L".MP3");
        EXPECT_EQ(a.rfind(Folder(folder), 0), 0u) << "inside the run's folder";
        std::string bytes;
        ASSERT_TRUE(testsupport::ReadFileBytes(a, bytes));
        EXPECT_EQ(bytes, first);
        ASSERT_TRUE(testsupport::ReadFileBytes(b, bytes));
        EXPECT_EQ(bytes, second);
        for (const std::wstring& name : names) EXPECT_EQ(name.rfind(L"tmp", 0), 0u) << "named by the system";
    }
    EXPECT_TRUE(FilesIn(folder).empty()) << "the list's end deleted its files";
}

// Of the tracks 1 to 4, the first call drops 1 and plays 2, the second drops 3 and plays 4, and
// the third goes round to 2 again. The count falls from 4 to 3 to 2.
TEST(BookPlayList, PlaysInTurnDropsWhatDoesNotPlayAndStartsAgainAfterTheLast) {
    testsupport::ScratchFolder folder(L"folivue-music");
    const std::string tone = musictest::ToneWavBytes(0.3, 22050, 2, 16);
    const std::string junk(3000, 'j');
    BookPlayList list(Folder(folder).c_str());
    ASSERT_TRUE(list.AddTrack("wav", 32, junk.data(), std::uint32_t(junk.size())));  // no WAV inside
    ASSERT_TRUE(list.AddTrack("wav", 32, tone.data(), std::uint32_t(tone.size())));
    ASSERT_TRUE(list.AddTrack("xyz", 32, tone.data(), std::uint32_t(tone.size())));  // no decoder for it
    ASSERT_TRUE(list.AddTrack("wav", 32, tone.data(), std::uint32_t(tone.size())));
    ASSERT_EQ(FilesIn(folder).size(), 4u);
    EndWindow window;

    ASSERT_TRUE(list.PlayNext(window.Handle())) << "no sound stream: is the ALSA null device the default?";
    EXPECT_EQ(list.Count(), 3) << "the damaged track was dropped";
    EXPECT_EQ(FilesIn(folder).size(), 3u) << "and its file deleted";
    const std::wstring firstTrack = list.CurrentPath();
    // Ends are counted from the start of the test, so the later wait asks for two.
    ASSERT_TRUE(window.WaitForEnds(1, 30000));

    // The end message asks for the next: the unknown kind goes, the last plays.
    ASSERT_TRUE(list.PlayNext(window.Handle()));
    EXPECT_EQ(list.Count(), 2);
    const std::wstring secondTrack = list.CurrentPath();
    EXPECT_NE(secondTrack, firstTrack);
    ASSERT_TRUE(window.WaitForEnds(2, 30000));

    // After the last, the first again.
    ASSERT_TRUE(list.PlayNext(window.Handle()));
    EXPECT_EQ(list.CurrentPath(), firstTrack);
    list.StopMusic();
    EXPECT_FALSE(list.Playing());
    // The result is ignored on purpose: this wait just gives an unwanted third message time to
    // arrive.
    window.WaitForEnds(3, 600);
    EXPECT_EQ(EndWindow::Ends(), 2) << "a stopped track posts no end";
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(FilesIn(folder).empty());
}

// Four extensions over the same junk. One call has to go through them all, drop each and return
// false, without going round for ever.
TEST(BookPlayList, WhenNoTrackPlaysTheListEndsEmpty) {
    testsupport::ScratchFolder folder(L"folivue-music");
    const std::string junk(500, 'x');
    BookPlayList list(Folder(folder).c_str());
    for (const char* ext : {"wav", "mp3", "wma", "ogg"})
        ASSERT_TRUE(list.AddTrack(ext, 32, junk.data(), std::uint32_t(junk.size())));
    EndWindow window;
    EXPECT_FALSE(list.PlayNext(window.Handle()));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Playing());
    EXPECT_TRUE(FilesIn(folder).empty());
    // The first call left the list empty, so this one starts with no track at all.
    EXPECT_FALSE(list.PlayNext(window.Handle())) << "an empty list plays nothing";
}

}  // namespace
