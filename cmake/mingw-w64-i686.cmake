# Cross toolchain: MinGW-w64 (posix threads) for 32-bit (i686) Windows. This
# machine runs no 32-bit code, so the tree is compiled and linked only; its
# dependencies come from the same set-up, cross-built for i686.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KINLOOM_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER   ${KINLOOM_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KINLOOM_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KINLOOM_TRIPLE}-windres)
set(CMAKE_AR           ${KINLOOM_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${KINLOOM_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${KINLOOM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing of this tree is run here: no emulator, and the project registers no tests.
set(KINLOOM_BUILD_ONLY ON)
