# One Wine prefix per build tree, and the wrapper through which CTest (and
# GoogleTest's discovery) runs every Windows program of the build.
set(KINLOOM_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix of this build tree")
set(KINLOOM_TOOLS_DIR "${CMAKE_SOURCE_DIR}/tools")
configure_file("${KINLOOM_TOOLS_DIR}/wine-run.sh.in" "${CMAKE_BINARY_DIR}/wine-run.sh"
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run.sh")

# A Linux path as the Windows programs see it (Wine maps / to drive Z:).
function(kinloom_windows_path out path)
    string(REPLACE "/" "\\\\" _p "${path}")
    set(${out} "Z:${_p}" PARENT_SCOPE)
endfunction()
