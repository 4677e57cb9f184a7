# Settings of the build that name the maker's web site and the application as the
# update service knows it. Written into a generated header, never spelled out in code.
set(KINLOOM_WEB_SITE "http://www.kinloom.example"
    CACHE STRING "Address of the maker's web site: scheme and host, no trailing slash")
set(KINLOOM_UPDATE_APP_NAME "Kinloom"
    CACHE STRING "Name under which the update list and the updater's version database keep this application")

if(NOT KINLOOM_WEB_SITE MATCHES "^https?://[^/\"]+(/[^\"]*[^/\"])?$")
    message(FATAL_ERROR "KINLOOM_WEB_SITE must be an http(s) address without a trailing slash or quotes")
endif()
if(KINLOOM_UPDATE_APP_NAME STREQUAL "" OR KINLOOM_UPDATE_APP_NAME MATCHES "\"")
    message(FATAL_ERROR "KINLOOM_UPDATE_APP_NAME must be a non-empty name without quotes")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/SiteSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/shell/SiteSettings.h" @ONLY)
target_include_directories(kinloom_options INTERFACE "${CMAKE_BINARY_DIR}/generated")

# The entry program sends a user without RichEdit 4.1 to the maker's download page.
set(KINLOOM_DOWNLOAD_PAGE "${KINLOOM_WEB_SITE}/download"
    CACHE STRING "Address of the maker's download page for the entry program")
if(NOT KINLOOM_DOWNLOAD_PAGE MATCHES "^https?://[^\"]+$")
    message(FATAL_ERROR "KINLOOM_DOWNLOAD_PAGE must be an http(s) address without quotes")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/ScrivletSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/scrivlet/ScrivletSettings.h" @ONLY)
