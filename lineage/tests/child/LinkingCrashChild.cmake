# The child program of the crash test of inserting persons, beside the test
# program that starts it.
if(TARGET lineage_tests)
    add_executable(linking_crash_child "${CMAKE_CURRENT_LIST_DIR}/LinkingCrashChild.cpp")
    target_link_options(linking_crash_child PRIVATE -municode)
    target_link_libraries(linking_crash_child PRIVATE kinloom_options lineage textengine shell_data settings framework)
    set_target_properties(linking_crash_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_dependencies(lineage_tests linking_crash_child)
endif()
