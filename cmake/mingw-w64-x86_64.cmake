# Cross toolchain: MinGW-w64 (posix threads) for x86_64 Windows, tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KINLOOM_TRIPLE x86_64-w64-mingw32)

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

# Test programs (and anything CMake runs for the target) go through Wine.
get_filename_component(_kinloom_tools "${CMAKE_CURRENT_LIST_DIR}/../tools" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_kinloom_tools}/wine-run.sh")
