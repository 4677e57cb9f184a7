/*
 * Serialises a dialog box into one growing byte buffer that the dialog manager can read directly.
 * The constructor writes the header, title and font and leaves m_position just past them; each
 * added control then goes through AddItem, which appends at m_position and raises the count stored
 * in the header. Writer does no bounds checks, so the room must be reserved before it is used.
 * Growing may move the buffer, so a pointer taken from Template() or Bytes() holds only until the
 * next control is added.
 */
#include "framework/KDlgTemplate.h"

#include "framework/KGdi.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kItemHeaderSize = 18;  // style, extended style, x, y, cx, cy, id
constexpr size_t kCountOffset = 8;      // the item count in the template header

// Size in bytes including the terminator; null counts as an empty text and takes 2 bytes, matching
// what Writer::Text puts down.
size_t TextBytes(const wchar_t* text) { return ((text ? wcslen(text) : 0) + 1) * sizeof(wchar_t); }

class Writer {
public:
    explicit Writer(uint8_t* at) : m_at(at) {}
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void I16(int16_t v) { Put(&v, 2); }
    void Text(const wchar_t* text) {
        const size_t bytes = TextBytes(text);
        if (text) {
            Put(text, bytes - sizeof(wchar_t));
        }
        U16(0);
    }
    uint8_t* At() const { return m_at; }

private:
    void Put(const void* p, size_t n) {
        memcpy(m_at, p, n);
        m_at += n;
    }
    uint8_t* m_at;
};

}  // namespace

KDlgTemplate::KDlgTemplate(const wchar_t* title, DWORD exStyle, DWORD style, short x, short y, short cx, short cy,
                           const LOGFONTW* givenFont) {
    m_buffer = static_cast<uint8_t*>(calloc(kInitialCapacity, 1));
    if (!m_buffer) return;
    m_capacity = kInitialCapacity;

    LOGFONTW font{};
    if (givenFont) {
        font = *givenFont;
    } else {
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    }
    KClientDC screenDc;
    HDC screen = screenDc.Dc();
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    // A negative lfHeight is a character height in pixels, while the template wants points: -12 at
    // 96 dpi gives -(-12 * 72 / 96) = 9.
    const auto pointSize = static_cast<uint16_t>(-::MulDiv(font.lfHeight, 72, dpi));

    // In order: the 18-byte header, menu, class, title, point size and face name. This sum must
    // match the writes below.
    const size_t needed = 18 + 2 + 2 + TextBytes(title) + 2 + TextBytes(font.lfFaceName);
    if (needed > m_capacity) {
        auto* grown = static_cast<uint8_t*>(realloc(m_buffer, needed));
        if (!grown) return;
        memset(grown + m_capacity, 0, needed - m_capacity);
        m_buffer = grown;
        m_capacity = needed;
    }
    Writer w(m_buffer);
    w.U32(style | DS_SETFONT);
    w.U32(exStyle);
    w.U16(0);
    w.I16(x);
    w.I16(y);
    w.I16(cx);
    w.I16(cy);
    w.U16(0);  // no menu
    w.U16(0);  // the predefined dialog class
    w.Text(title);
    w.U16(pointSize);
    w.Text(font.lfFaceName);
    m_position = static_cast<size_t>(w.At() - m_buffer);
}

KDlgTemplate::~KDlgTemplate() { free(m_buffer); }

uint16_t KDlgTemplate::ItemCount() const {
    uint16_t count = 0;
    if (m_buffer) memcpy(&count, m_buffer + kCountOffset, 2);
    return count;
}

bool KDlgTemplate::AddControl(uint16_t classAtom, const wchar_t* text, DWORD style, DWORD exStyle, short x, short y,
                              short cx, short cy, uint16_t id) {
    return AddItem(nullptr, classAtom, text, style, exStyle, x, y, cx, cy, id);
}

bool KDlgTemplate::AddControlByClassName(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                                         short x, short y, short cx, short cy, uint16_t id) {
    if (!className) return false;
    return AddItem(className, 0, text, style, exStyle, x, y, cx, cy, id);
}

bool KDlgTemplate::AddItem(const wchar_t* className, uint16_t classAtom, const wchar_t* text, DWORD style,
                           DWORD exStyle, short x, short y, short cx, short cy, uint16_t id) {
    if (!m_buffer) return false;
    const size_t classBytes = className ? TextBytes(className) : 4;
    // An atom class takes 4 bytes, the 0xFFFF marker and the atom. A button with the text "OK"
    // needs 18 + 4 + 6 + 2 = 30 bytes.
    const size_t itemSize = kItemHeaderSize + classBytes + TextBytes(text) + 2;
    // The 8 spare bytes cover the alignment padding, at most 3, which itemSize leaves out.
    if (m_position + itemSize + 8 > m_capacity) {
        const size_t wanted = m_position + itemSize + 8;
        auto* grown = static_cast<uint8_t*>(realloc(m_buffer, wanted));
        if (!grown) return false;
        memset(grown + m_capacity, 0, wanted - m_capacity);
        m_buffer = grown;
        m_capacity = wanted;
    }
    // The count is raised only after the buffer is large enough, so a failed growth leaves the
    // template as it was.
    const uint16_t count = static_cast<uint16_t>(ItemCount() + 1);
    memcpy(m_buffer + kCountOffset, &count, 2);
    // Rounds up to a multiple of 4, for example 61 to 64; the skipped bytes are still zero from
    // calloc or memset.
    m_position = (m_position + 3) & ~size_t{3};
    Writer w(m_buffer + m_position);
    w.U32(style);
    w.U32(exStyle);
    w.I16(x);
    w.I16(y);
    w.I16(cx);
    w.I16(cy);
    w.U16(id);
    if (className) {
        w.Text(className);
    } else {
        w.U16(0xFFFF);
        w.U16(classAtom);
    }
    w.Text(text);
    w.U16(0);  // no creation data
    m_position = static_cast<size_t>(w.At() - m_buffer);
    return true;
}
