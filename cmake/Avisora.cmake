# Helpers shared by every folder: warnings, libraries and tests.

function(avisora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# avisora_library(name SOURCES ... LIBS ...): one library per code folder.
function(avisora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  avisora_warnings(${name})
endfunction()

# avisora_test(name SOURCES ... LIBS ... [GUI]): one Qt Test program registered with CTest.
# Every test gets its own temporary alias database and registry file through the
# fixture in tests/support, never the user's; window tests run offscreen.
function(avisora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE avisora_testsupport Qt6::Test ${ARG_LIBS})
  avisora_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=America/Sao_Paulo;LANG=pt_BR.UTF-8;AVISORA_DB=/nonexistent/use-the-fixture.db;AVISORA_REGISTRY=/nonexistent/use-the-fixture.json"
    TIMEOUT 300)
endfunction()
