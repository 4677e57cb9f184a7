# Settings of the build that the database files depend on. They are written into
# a generated header, never spelled out in code. Files written by one build open
# only in a build with the same values.
set(KINLOOM_DATA_FILE_PASSPHRASE "kinloomkeepseverygenealogyandexchangedocumentunderthisphrases"
    CACHE STRING "Built-in pass phrase of the page cipher (61 lower-case ASCII letters, the same in every program)")
set(KINLOOM_KEY_STORE_KEY_TEXT "KINLOOM_KEYSTORE"
    CACHE STRING "Key text of the installation key file's protected block (16 upper-case letters and underscores)")
set(KINLOOM_KEY_STORE_FILE "ZPKEY.DAT"
    CACHE STRING "Name of the installation key file in the program folder")
set(KINLOOM_KEY_STORE_CHECK1 "0x4B4C4B31" CACHE STRING "First check value of the key record")
set(KINLOOM_KEY_STORE_CHECK1_OFFSET "0" CACHE STRING "Byte offset of the first check value (outside 128..255)")
set(KINLOOM_KEY_STORE_CHECK2 "0x5A50444B" CACHE STRING "Second check value of the key record")
set(KINLOOM_KEY_STORE_CHECK2_OFFSET "380" CACHE STRING "Byte offset of the second check value (outside 128..255)")

if(NOT KINLOOM_DATA_FILE_PASSPHRASE MATCHES "^[a-z]+$")
    message(FATAL_ERROR "KINLOOM_DATA_FILE_PASSPHRASE must be lower-case ASCII letters")
endif()
string(LENGTH "${KINLOOM_DATA_FILE_PASSPHRASE}" _len)
if(NOT _len EQUAL 61)
    message(FATAL_ERROR "KINLOOM_DATA_FILE_PASSPHRASE must be 61 letters long (it is ${_len})")
endif()
if(NOT KINLOOM_KEY_STORE_KEY_TEXT MATCHES "^[A-Z_]+$")
    message(FATAL_ERROR "KINLOOM_KEY_STORE_KEY_TEXT must be upper-case letters and underscores")
endif()
string(LENGTH "${KINLOOM_KEY_STORE_KEY_TEXT}" _len)
if(NOT _len EQUAL 16)
    message(FATAL_ERROR "KINLOOM_KEY_STORE_KEY_TEXT must be 16 characters long (it is ${_len})")
endif()
foreach(_off IN ITEMS ${KINLOOM_KEY_STORE_CHECK1_OFFSET} ${KINLOOM_KEY_STORE_CHECK2_OFFSET})
    if(NOT _off MATCHES "^[0-9]+$" OR (_off GREATER 124 AND _off LESS 256) OR _off GREATER 380)
        message(FATAL_ERROR "key record check values must lie within 0..124 or 256..380")
    endif()
endforeach()

configure_file("${CMAKE_CURRENT_LIST_DIR}/DatabaseSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/framework/DatabaseSettings.h" @ONLY)
target_include_directories(kinloom_options INTERFACE "${CMAKE_BINARY_DIR}/generated")
