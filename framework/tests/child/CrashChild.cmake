# The child program of the crash tests, beside the test program that starts it.
if(TARGET framework_tests)
    add_executable(framework_crash_child "${CMAKE_CURRENT_LIST_DIR}/CrashChild.cpp")
    target_link_options(framework_crash_child PRIVATE -municode)
    target_link_libraries(framework_crash_child PRIVATE kinloom_options framework)
    set_target_properties(framework_crash_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_dependencies(framework_tests framework_crash_child)
endif()
