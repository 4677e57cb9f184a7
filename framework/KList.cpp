/*
 * Implements text search and splitting for the string list, and the linear lookup, append and
 * cleanup of the int-keyed list, whose nodes are freed one by one.
 */
#include "framework/KList.h"

#include <new>

KPosition KStringList::Find(const wchar_t* text, KPosition startAfter) const {
    const wchar_t* wanted = text ? text : L"";
    KPosition pos = startAfter;
    if (pos)
        GetNext(pos);
    else
        pos = GetHeadPosition();
    while (pos) {
        // GetNext moves pos on before the comparison, so the matching node's own position is kept
        // here.
        KPosition here = pos;
        if (::lstrcmpW(GetNext(pos), wanted) == 0) return here;
    }
    return nullptr;
}

int KStringList::Split(const wchar_t* text, wchar_t separator) {
    RemoveAll();
    if (!text) text = L"";
    const wchar_t* part = text;
    for (const wchar_t* p = text;; ++p) {
        // The terminator closes a part just as a separator does: "a,,b" gives "a", "" and "b", and
        // an empty text gives one empty part.
        if (*p == separator || *p == 0) {
            AddTail(KString(part, static_cast<int>(p - part)));
            if (*p == 0) break;
            part = p + 1;
        }
    }
    return GetCount();
}

void*& KIntPtrList::ValueAt(int32_t key) {
    Node* last = nullptr;
    for (Node* node = m_head; node; node = node->next) {
        if (node->key == key) return node->value;
        last = node;
    }
    // The returned reference points into this node and stays valid until RemoveAll deletes it.
    Node* node = new Node{key, nullptr, nullptr};
    if (last)
        last->next = node;
    else
        m_head = node;
    ++m_count;
    return node->value;
}

KIntPtrList::Node* KIntPtrList::Find(int32_t key) const {
    for (Node* node = m_head; node; node = node->next)
        if (node->key == key) return node;
    return nullptr;
}

void KIntPtrList::RemoveAll() {
    while (m_head) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
    m_count = 0;
}
