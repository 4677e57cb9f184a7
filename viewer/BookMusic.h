#pragma once
// The book's background music as files: each music entry of the book written
// to a new file of its own in the temporary folder, the play list of those
// files, the track that plays and the move to the next one, and the removal
// of every file when the book closes.
//
// Invariants:
//  1. Only files this list created are in it, and each is deleted when it is
//     taken off the list, when the list is cleared and when it goes: nothing
//     of the book stays in the folder after an orderly end.
//  2. A file is created new, never written over an existing one; the
//     temporary-name call's own empty file is removed at once.
//  3. An extension is used only when it is a few letters or digits, so no
//     name reaches outside the folder.
#include "framework/KWin32.h"

#include <cstdint>
#include <memory>
#include <string>

#include "framework/KBuffer.h"
#include "framework/KList.h"

struct MusicPlayer;

// The message a player posts to the book window when its track has ended.
constexpr UINT kTrackEndedMessage = 0x8001;

// The extension of a music entry (up to capacity bytes, a zero ending it or
// not) when it is 1 to 8 ASCII letters or digits; false otherwise.
bool UsableMusicExtension(const char* extension, std::size_t capacity, std::string& out);

class BookPlayList {
public:
    // The folder the files go to (ending with a backslash); the system's
    // temporary folder when null.
    explicit BookPlayList(const wchar_t* folder = nullptr);
    ~BookPlayList();
    BookPlayList(const BookPlayList&) = delete;
    BookPlayList& operator=(const BookPlayList&) = delete;

    // Writes one music file and appends it to the list; false (and nothing
    // left in the folder) when the extension is unusable or the file cannot
    // be written whole.
    bool AddTrack(const char* extension, std::size_t capacity, const void* bytes, std::uint32_t size);
    // Writes every usable entry of the header over the inflated music blob,
    // in order; the count written.
    int AddBookMusic(const KBuffer& header, const KBuffer& music);

    // Starts the next playable track, posting kTrackEndedMessage to the
    // window at its end; after the last the first plays again. A file that
    // makes no player is deleted and dropped. False when the list ran empty.
    bool PlayNext(HWND window);
    // Stops and frees the player; the list stays.
    void StopMusic();
    // Stops the music and deletes every file of the list.
    void Clear();

    int Count() const { return m_paths.GetCount(); }
    bool Playing() const { return m_player != nullptr; }
    const KStringList& Paths() const { return m_paths; }
    // The path of the track playing now (empty when none).
    const std::wstring& CurrentPath() const { return m_current; }

private:
    std::wstring m_folder;
    KStringList m_paths;
    KPosition m_next = nullptr;  // the node of the next track; null: the head
    std::unique_ptr<MusicPlayer> m_player;
    std::wstring m_current;
};
