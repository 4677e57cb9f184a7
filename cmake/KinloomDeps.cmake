# The dependencies are cross-built from Debian's source packages by tools/setup.sh
# into a cache outside the checkout; it writes a file naming where each one lives.
set(KINLOOM_DEPS_FILE "$ENV{KINLOOM_DEPS_FILE}" CACHE FILEPATH "File written by tools/setup.sh that locates the dependencies")
if(NOT KINLOOM_DEPS_FILE)
    set(KINLOOM_DEPS_FILE "/var/cache/kinloom/${KINLOOM_TRIPLE}/deps.cmake" CACHE FILEPATH "" FORCE)
endif()
if(NOT EXISTS "${KINLOOM_DEPS_FILE}")
    message(FATAL_ERROR "${KINLOOM_DEPS_FILE} is missing: run tools/setup.sh first (build.sh does)")
endif()
include("${KINLOOM_DEPS_FILE}")

function(kinloom_import name dir lib)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES
        IMPORTED_LOCATION "${dir}/lib/${lib}"
        INTERFACE_INCLUDE_DIRECTORIES "${dir}/include")
endfunction()

add_library(Deps::zlib STATIC IMPORTED GLOBAL)
set_target_properties(Deps::zlib PROPERTIES IMPORTED_LOCATION "/usr/${KINLOOM_TRIPLE}/lib/libz.a")

kinloom_import(Deps::sqlite3 "${KINLOOM_DEP_SQLITE3}" libsqlite3.a)
kinloom_import(Deps::png     "${KINLOOM_DEP_LIBPNG}"  libpng16.a)
kinloom_import(Deps::tiff    "${KINLOOM_DEP_TIFF}"    libtiff.a)
kinloom_import(Deps::jpeg    "${KINLOOM_DEP_JPEG}"    libjpeg.a)
kinloom_import(Deps::mad     "${KINLOOM_DEP_LIBMAD}"  libmad.a)
kinloom_import(Deps::unrar   "${KINLOOM_DEP_UNRAR}"   libunrar.a)
set_property(TARGET Deps::png  PROPERTY INTERFACE_LINK_LIBRARIES Deps::zlib)
set_property(TARGET Deps::tiff PROPERTY INTERFACE_LINK_LIBRARIES Deps::zlib)
# The UnRAR library is C++ and calls a few system libraries of its own.
set_property(TARGET Deps::unrar PROPERTY INTERFACE_LINK_LIBRARIES powrprof wbemuuid ole32 oleaut32 shell32 advapi32)
set_property(TARGET Deps::unrar APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS RARDLL)
