/*
 * Turns the music records of a book into files that a player can open, and plays them one after
 * another. AddBookMusic finds each record and hands it to AddTrack, which writes the file and
 * appends its path; PlayNext walks that list, with m_next keeping the place between calls. The old
 * player is stopped and freed before another is made and before the list is cleared.
 */
#include "viewer/BookMusic.h"

#include <cstring>
#include <vector>

#include "framework/KPathHelpers.h"
#include "viewer/EBookData.h"
#include "viewer/MusicPlayer.h"

namespace {

constexpr std::size_t kMaxExtension = 8;

std::string Ansi(const std::wstring& path) {
    // The first call only measures. With -1 as the length the count includes the closing zero,
    // which the last resize takes off.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

// Creates the file new and writes all the bytes; a file begun and not
// finished is removed again.
bool WriteNewFile(const std::wstring& path, const void* bytes, std::uint32_t size) {
    // CREATE_NEW fails when the name exists, and the return comes before any delete, so a file
    // that was already there is neither overwritten nor removed.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        DWORD written = 0;
        // A write that succeeds with 0 bytes counts as a failure, otherwise the loop might never
        // end.
        ok = ::WriteFile(file, at, left, &written, nullptr) && written > 0;
        at += written;
        left -= written;
    }
    ::CloseHandle(file);
    if (!ok) ::DeleteFileW(path.c_str());
    return ok;
}

}  // namespace

bool UsableMusicExtension(const char* extension, std::size_t capacity, std::string& out) {
    out.clear();
    if (!extension) return false;
    std::size_t n = 0;
    while (n < capacity && extension[n] != '\0') ++n;
    if (n == 0 || n > kMaxExtension) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = extension[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    out.assign(extension, n);
    return true;
}

BookPlayList::BookPlayList(const wchar_t* folder) {
    if (folder) {
        m_folder = folder;
    } else {
        const KString temp = GetTempFolder();
        m_folder = temp.GetString();
    }
    if (!m_folder.empty() && m_folder.back() != L'\\') m_folder += L'\\';
}

BookPlayList::~BookPlayList() { Clear(); }

bool BookPlayList::AddTrack(const char* extension, std::size_t capacity, const void* bytes, std::uint32_t size) {
    std::string ext;
    // A null pointer passes only with a size of 0, which makes an empty file.
    if (!UsableMusicExtension(extension, capacity, ext) || (!bytes && size > 0)) return false;
    // The temporary-name call makes an empty "tmp*.tmp" as it names it; the
    // music file takes that name with its own extension, and the empty file
    // goes at once.
    wchar_t placeholder[MAX_PATH] = {};
    if (m_folder.empty() || !::GetTempFileNameW(m_folder.c_str(), L"tmp", 0, placeholder)) return false;
    std::wstring path = placeholder;
    const std::size_t dot = path.rfind(L'.');
    const std::size_t slash = path.rfind(L'\\');
    // Only a dot after the last backslash starts the extension, so a dot in a folder name is left
    // alone: tmp1A.tmp with mid becomes tmp1A.mid.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
    path += L'.';
    path += std::wstring(ext.begin(), ext.end());
    const bool written = WriteNewFile(path, bytes, size);
    ::DeleteFileW(placeholder);
    if (!written) return false;
    m_paths.AddTailText(path.c_str());
    return true;
}

int BookPlayList::AddBookMusic(const KBuffer& header, const KBuffer& music) {
    int written = 0;
    for (int i = 0;; ++i) {
        const EBookMusicEntry* entry = MusicEntry(header, i);
        if (!entry) break;
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        // An entry without a usable record is passed over, and the ones after it are still tried.
        if (!GetMusicRecord(music, *entry, &bytes, &size)) continue;
        if (AddTrack(entry->extension, sizeof entry->extension, bytes, size)) ++written;
    }
    return written;
}

bool BookPlayList::PlayNext(HWND window) {
    while (!m_paths.IsEmpty()) {
        KPosition node = m_next ? m_next : m_paths.GetHeadPosition();
        StopMusic();
        KPosition after = node;
        // The path is copied and m_next moved on before the node can be removed, so neither
        // depends on it afterwards. Past the last track m_next is null, and the next call starts
        // at the head.
        const std::wstring path = m_paths.GetNext(after).GetString();
        m_next = after;
        auto player = CreateMusicPlayer(window, kTrackEndedMessage, Ansi(path).c_str());
        if (player && StartMusicPlayer(*player)) {
            m_player = std::move(player);
            m_current = path;
            return true;
        }
        // A track that does not start loses its player, then its file and its node. Each failed
        // pass shortens the list, so the loop ends.
        if (player) FreeMusicPlayer(player);
        ::DeleteFileW(path.c_str());
        m_paths.RemoveAt(node);
    }
    m_next = nullptr;
    return false;
}

void BookPlayList::StopMusic() {
    if (m_player) {
        StopMusicPlayer(*m_player);
        FreeMusicPlayer(m_player);
    }
    m_player.reset();
    m_current.clear();
}

void BookPlayList::Clear() {
    // The player goes first, as it may still hold one of these files open.
    StopMusic();
    while (!m_paths.IsEmpty()) {
        const KString path = m_paths.RemoveHead();
        ::DeleteFileW(path.GetString());
    }
    m_next = nullptr;
}
