#pragma once
// A dialog template built in memory, laid out exactly as the dialog manager
// reads it: the DLGTEMPLATE header (with DS_SETFONT and the stock GUI font),
// then each item on a 4-byte boundary with its class, text and an empty
// creation-data block.
#include "framework/KWin32.h"

#include <cstddef>
#include <cstdint>

class KDlgTemplate {
public:
    // Predefined control classes of an item.
    enum ClassAtom : uint16_t {
        kButton = 0x80,
        kEdit = 0x81,
        kStatic = 0x82,
        kListBox = 0x83,
        kScrollBar = 0x84,
        kComboBox = 0x85
    };

    static constexpr size_t kInitialCapacity = 1024;

    // The font is the stock GUI font unless one is given.
    KDlgTemplate(const wchar_t* title, DWORD exStyle, DWORD style, short x, short y, short cx, short cy,
                 const LOGFONTW* font = nullptr);
    virtual ~KDlgTemplate();
    KDlgTemplate(const KDlgTemplate&) = delete;
    KDlgTemplate& operator=(const KDlgTemplate&) = delete;

    // False when the buffer could not grow; the item is then not added.
    bool AddControl(uint16_t classAtom, const wchar_t* text, DWORD style, DWORD exStyle, short x, short y, short cx,
                    short cy, uint16_t id);
    bool AddControlByClassName(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, short x,
                               short y, short cx, short cy, uint16_t id);

    // Null when even the first buffer could not be had.
    const DLGTEMPLATE* Template() const { return reinterpret_cast<const DLGTEMPLATE*>(m_buffer); }
    const uint8_t* Bytes() const { return m_buffer; }
    size_t Size() const { return m_position; }
    size_t Capacity() const { return m_capacity; }
    uint16_t ItemCount() const;

private:
    bool AddItem(const wchar_t* className, uint16_t classAtom, const wchar_t* text, DWORD style, DWORD exStyle, short x,
                 short y, short cx, short cy, uint16_t id);

    size_t m_capacity = 0;
    uint8_t* m_buffer = nullptr;
    size_t m_position = 0;
};
