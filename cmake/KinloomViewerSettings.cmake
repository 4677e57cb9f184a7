# Settings of the build that the electronic books depend on. Written into a
# generated header, never spelled out in code. A book written for one build opens
# only in a Folivue with the same values.
set(KINLOOM_BOOK_BUILTIN_KEY "LFDZP"
    CACHE STRING "Key text of the header of books without an access password (ASCII letters, 1 to 56)")

if(NOT KINLOOM_BOOK_BUILTIN_KEY MATCHES "^[A-Za-z]+$")
    message(FATAL_ERROR "KINLOOM_BOOK_BUILTIN_KEY must be ASCII letters")
endif()
string(LENGTH "${KINLOOM_BOOK_BUILTIN_KEY}" _len)
if(_len GREATER 56)
    message(FATAL_ERROR "KINLOOM_BOOK_BUILTIN_KEY must be at most 56 letters long (it is ${_len})")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/ViewerSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/viewer/ViewerSettings.h" @ONLY)
