#pragma once
// Bounds-checked reading of one EMF record: every field, array, bitmap and
// region inside a record is reached through here and only when it lies wholly
// inside the record's own size.
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace emfdetail {

class RecordView {
public:
    explicit RecordView(const ENHMETARECORD* record)
        : m_base(reinterpret_cast<const BYTE*>(record)), m_size(record->nSize) {}

    DWORD Size() const { return m_size; }
    const BYTE* Base() const { return m_base; }
    bool Fits(std::uint64_t offset, std::uint64_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }
    // The record as T when it is at least minimum bytes long (sizeof(T) by default).
    template <class T>
    const T* As(std::size_t minimum = sizeof(T)) const {
        return m_size >= minimum ? reinterpret_cast<const T*>(m_base) : nullptr;
    }
    template <class T>
    const T* Array(std::uint64_t offset, std::uint64_t count) const {
        if (count > UINT32_MAX) return nullptr;
        return Fits(offset, count * sizeof(T)) ? reinterpret_cast<const T*>(m_base + offset) : nullptr;
    }
    template <class T>
    bool Read(std::uint64_t offset, T& out) const {
        if (!Fits(offset, sizeof(T))) return false;
        out = *reinterpret_cast<const T*>(m_base + offset);
        return true;
    }

private:
    const BYTE* m_base;
    DWORD m_size;
};

// A device-independent bitmap found inside a record.
struct DibRef {
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    DWORD infoSize = 0;
    DWORD bitsSize = 0;
};

// Whether the header, colour table and bits at the given offsets are a
// bitmap GDI and GDI+ can read without leaving the record: an uncompressed
// (or bit-field) DIB of 1 to 32 bits whose rows all lie in the bits.
bool CheckDib(const RecordView& record, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits, UINT usage,
              DibRef& out);

// Whether region data of the given size lies in the record at the offset and
// holds as many rectangles as its header says.
bool CheckRegion(const RecordView& record, std::uint64_t offset, DWORD size);

}  // namespace emfdetail
