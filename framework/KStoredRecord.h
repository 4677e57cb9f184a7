#pragma once
// Compile-time proof that a record kept byte for byte (a blob of a database
// row, a block of a file, a record bound to a statement) has its stored size
// and field offsets. Kinloom is built for x86_64 and for i686 and both trees
// compile these checks, so a record whose layout differs between the two (a
// pointer, a `long`, a size_t, a wchar_t or padding inside it) cannot build.
//
//   K_STORED_RECORD(LayoutSettings, 2876);
//   K_STORED_FIELD(SomeRecord, paperWidth, 12);
//
// Put the checks beside the record's definition, one K_STORED_FIELD per field
// that the stored bytes place; a record addressed by byte offsets (LayoutFields.h)
// checks its size here and its offsets with its own table.
#include <cstddef>
#include <type_traits>

#define K_STORED_RECORD(Type, bytes)                                                     \
    static_assert(std::is_trivially_copyable_v<Type> && std::is_standard_layout_v<Type>, \
                  #Type " is stored byte for byte, so it must be plain data");           \
    static_assert(sizeof(Type) == (bytes), #Type " is stored as " #bytes " bytes in every build")

#define K_STORED_FIELD(Type, field, offset) \
    static_assert(offsetof(Type, field) == (offset), #Type "::" #field " is stored at byte " #offset)
