/*
 * Keeps an entry's page placement in growable vectors, frees its photos and classifies names and
 * relation codes for printing. Reads outside a vector give a default, writes past its end enlarge
 * it, and writes at a negative index are dropped. The free functions keep no state.
 */
#include "book/BookEntry.h"

#include "textengine/WideText.h"

#include <string>

BookEntry::BookEntry() : partStarts(16, 0), positions(16, 0) {}

BookEntry::~BookEntry() {
    // The entry owns its photos, but kEmptyPhotoFrame is the pointer value 1, not an image, so it
    // must not reach FreePrintImage.
    if (photo1 && photo1 != kEmptyPhotoFrame) FreePrintImage(photo1);
    if (photo2 && photo2 != kEmptyPhotoFrame) FreePrintImage(photo2);
}

std::int32_t BookEntry::PartStart(int index) const {
    return index >= 0 && index < static_cast<int>(partStarts.size()) ? partStarts[index] : -1;
}

void BookEntry::SetPartStart(int index, std::int32_t offset) {
    if (index < 0) return;
    // Slots skipped by the growth read -1, while the first 16 start at 0: index 20 on a fresh
    // entry leaves 16 to 19 at -1.
    if (index >= static_cast<int>(partStarts.size())) partStarts.resize(static_cast<size_t>(index) + 1, -1);
    partStarts[index] = offset;
}

std::int32_t BookEntry::Position(int index) const {
    return index >= 0 && index < static_cast<int>(positions.size()) ? positions[index] : 0;
}

void BookEntry::SetPosition(int index, std::int32_t extent) {
    if (index < 0) return;
    if (index >= static_cast<int>(positions.size())) positions.resize(static_cast<size_t>(index) + 1, 0);
    positions[index] = extent;
}

void BookEntry::SetAncestorLines(const KString& text, int count, const wchar_t* suffix) {
    if (text.IsEmpty() || count <= 0) return;
    // The words, separated by single blanks (a word may be U+3000 for a gap).
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : Wide(text)) {
        if (c == L' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    ancestorLines.assign(static_cast<size_t>(count), KString());
    for (int i = 0; i < count; ++i) {
        const int w = count - i - 1;
        if (w < static_cast<int>(words.size())) ancestorLines[i] = ToKString(words[w]);
    }
    if (suffix && *suffix) ancestorLines[count - 1] += suffix;
}

std::uint32_t RelationClassOf(int r) {
    switch (r) {
    case 97:
    case 1000:
        return 1;
    case 197:
        return 2;
    case 96:
        return 3;
    case 196:
        return 4;
    case 94:
        return 5;
    case 194:
        return 6;
    case 98:
        return 7;
    case 198:
        return 8;
    case 93:
        return 9;
    case 92:
    case 3000:
        return 10;
    case 91:
        return 11;
    case 5000:
        return 12;
    case 90:
        return 13;
    case 89:
        return 14;
    case 95:
        return 15;
    case 195:
        return 16;
    default:
        break;
    }
    if (r >= 2000 && r <= 2099) return 3;
    if (r >= 4000 && r <= 4099) return 11;
    // The switch has already taken 194 to 198, so 100 gives 50, 193 gives 143 and 199 gives 149.
    if ((r >= 100 && r <= 193) || r == 199) return static_cast<std::uint32_t>(r - 50);
    return 0;
}

bool IsUnnamedMember(const KString& name, bool nameAutoSpace) {
    const wchar_t* n = name.GetString();
    if (!n || n[0] != L'失') return false;
    // Only the start of the name is compared, and && stops at the terminator of a shorter one.
    if (nameAutoSpace) return n[1] == L'\u3000' && n[2] == L'讳';
    return n[1] == L'讳';
}

bool IsPrintedEntry(const BookEntry& e, bool leaveOutUnnamed, bool nameAutoSpace) {
    if (e.nameOnly || e.continuation) return false;
    return !(leaveOutUnnamed && IsUnnamedMember(e.displayName, nameAutoSpace));
}
