/*
 * Parses the text of an update list line by line and turns its release notes into display text.
 * ReadUpdateList goes forward once: title, blank line, notes up to a blank line, an optional
 * warning, then entries of three lines each (address, version, target), either directly or under a
 * bracketed section. The result is filled as lines are read, so with a status other than Ok it may
 * hold only part of the list.
 */
#include "updater/UpdateList.h"

#include "framework/KMessageBox.h"
#include "framework/KSystemQueries.h"
#include "framework/KTextFile.h"

#include <climits>

namespace {

KString Lowered(const KString& text) {
    KString folded = text;
    folded.MakeLower();
    return folded;
}

bool StartsWith(const KString& line, wchar_t unit) { return !line.IsEmpty() && line.GetAt(0) == unit; }

// "12.Fixed" gives number 12 and text "Fixed". Reading stops at the first non-digit, so "v2 Fixed"
// gets number 0 and the text "Fixed".
ReleaseNote ParseNote(const KString& line) {
    ReleaseNote note;
    const int separator = line.FindOneOf(L".\t、 ");
    if (separator < 0) {
        note.text = line;
        return note;
    }
    unsigned value = 0;
    for (int i = 0; i < separator; ++i) {
        const wchar_t c = line.GetAt(i);
        if (c < L'0' || c > L'9') break;
        value = value * 10u + static_cast<unsigned>(c - L'0');
    }
    note.number = value;
    note.text = line.MidFrom(separator + 1);
    return note;
}

// Digits only, and within the signed 32-bit range the database compares in.
bool ParseVersion(const KString& line, int& version) {
    if (!IsAllDigits(line)) return false;
    long long value = 0;
    for (int i = 0; i < line.GetLength(); ++i) {
        value = value * 10 + (line.GetAt(i) - L'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the line is:
        // 2147483647 passes, 2147483648 does not.
        if (value > INT_MAX) return false;
    }
    version = static_cast<int>(value);
    return true;
}

}  // namespace

// Computed over the UTF-16 bytes without the terminator, so the same title gives the same number.
std::uint32_t UpdateListMessageId(const KString& title) {
    return ChecksumBytes(title.GetString(), static_cast<size_t>(title.GetLength()) * sizeof(wchar_t));
}

UpdateListStatus ReadUpdateList(const void* data, unsigned size, const wchar_t* appName, UpdateList& out) {
    out = UpdateList();
    KTextFile file;
    if (!file.OpenMemory(data, size)) return UpdateListStatus::BadHeader;
    KString line;
    if (!file.ReadLine(out.title)) return UpdateListStatus::BadHeader;
    out.messageId = UpdateListMessageId(out.title);
    if (!file.ReadLine(line) || !line.IsEmpty()) return UpdateListStatus::BadHeader;

    bool warningEnabled = false;
    for (;;) {
        if (!file.ReadLine(line)) return UpdateListStatus::BadHeader;
        if (line.IsEmpty()) break;
        // An asterisk on a note switches the warning on; without one the warning line below is
        // still read, but dropped.
        if (StartsWith(line, L'*')) {
            warningEnabled = true;
            line = line.MidFrom(1);
        }
        ReleaseNote note = ParseNote(line);
        out.anyNote = true;
        out.lastNoteNumber = note.number;
        out.notes.push_back(std::move(note));
    }

    if (!file.ReadLine(line)) return UpdateListStatus::BadHeader;
    if (StartsWith(line, L'*')) {
        if (warningEnabled) {
            out.warning = line;
            out.warning.Replace(L"\\n", L"\n");
        }
        if (!file.ReadLine(line) || !line.IsEmpty()) return UpdateListStatus::BadHeader;
        if (!file.ReadLine(line)) return UpdateListStatus::BadHeader;
    }

    bool more = true;
    if (StartsWith(line, L'[')) {
        out.hasSections = true;
        const KString header = Lowered(KString(L"[") + (appName ? appName : L"") + L"]");
        for (;;) {
            // Case is ignored. If no section matches, more ends false and the status is Ok with no
            // entries.
            if (Lowered(line) == header) {
                out.sectionFound = true;
                more = file.ReadLine(line);
                break;
            }
            if (!file.ReadLine(line)) {
                more = false;
                break;
            }
        }
    }

    // more is false at the end of the data, which ends the entries just as a blank line or the
    // next section does.
    while (more && !line.IsEmpty() && !StartsWith(line, L'[')) {
        UpdateListEntry entry;
        entry.url = line;
        KString version;
        if (!file.ReadLine(version) || !ParseVersion(version, entry.version)) return UpdateListStatus::BadEntry;
        if (!file.ReadLine(entry.target) || entry.target.IsEmpty()) return UpdateListStatus::BadEntry;
        out.entries.push_back(std::move(entry));
        more = file.ReadLine(line);
    }

    // Without sections the entries end the list: one empty or "[" line at most.
    if (!out.hasSections && more && file.ReadLine(line)) return UpdateListStatus::BadTrailer;
    return UpdateListStatus::Ok;
}

KString ComposeReleaseNotes(const std::vector<ReleaseNote>& notes, int storedMsgId) {
    KString text;
    unsigned count = 0;
    for (const ReleaseNote& note : notes) {
        // Compared as 64-bit so that a negative stored id stays below every note number instead of
        // turning into a large unsigned one. With stored id 5, notes 5, 6 and 7 give items 1 and
        // 2, and the closing line is number 3.
        if (static_cast<long long>(note.number) <= static_cast<long long>(storedMsgId)) continue;
        KString item;
        item.Format(L" %u、%s；\r\n", ++count, note.text.Left(250).GetString());
        text += item;
    }
    if (count == 0) return KString(L" 修正了一些其他小问题。");
    KString last;
    last.Format(L" %u、修正了一些其他小问题。\r\n", count + 1);
    return text + last;
}
