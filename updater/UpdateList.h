#pragma once
// The update list that the update server publishes: a title line, an empty
// line, release notes up to an empty line, an optional warning line and its
// empty line, optional sections "[name]", and per file three lines (download
// address, version digits, target path).
//
// Reading is one pass over the lines and checks the grammar only; what the
// version database makes of the entries is the caller's (UpdateDatabase.h).
// A breach stops the reading: the entries read before it stay in the result,
// so the silent check can answer from the part it needs.
#include "framework/KString.h"

#include <cstdint>
#include <vector>

struct ReleaseNote {
    unsigned number = 0;
    KString text;
};

struct UpdateListEntry {
    KString url;
    int version = 0;
    KString target;            // as the list writes it, prefix included
    int installedBefore = -1;  // set by UpdateDatabase::TakeNewEntries: the version it replaced, -1 none
};

enum class UpdateListStatus {
    Ok,
    BadHeader,   // title, notes, warning or the empty lines around them
    BadEntry,    // an entry's version or target line
    BadTrailer,  // more than one line after the entries of a list without sections
};

struct UpdateList {
    KString title;
    std::uint32_t messageId = 0;  // identifies the list for "本次更新不升级"
    std::vector<ReleaseNote> notes;
    bool anyNote = false;
    unsigned lastNoteNumber = 0;  // the number of the last note line read
    KString warning;              // empty unless a starred note enabled it
    bool hasSections = false;
    bool sectionFound = false;
    std::vector<UpdateListEntry> entries;
};

// The message id of a title line: the low 32 bits of the framework's checksum
// over its UTF-16 little-endian bytes.
std::uint32_t UpdateListMessageId(const KString& title);

UpdateListStatus ReadUpdateList(const void* data, unsigned size, const wchar_t* appName, UpdateList& out);

// The notes the user has not seen yet (numbers above storedMsgId), numbered
// from 1, each cut to 250 characters, closed by the "other small fixes" line.
KString ComposeReleaseNotes(const std::vector<ReleaseNote>& notes, int storedMsgId);
