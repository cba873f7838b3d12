# Helpers shared by every folder: warnings, libraries and tests.

find_program(AVISORA_CCACHE ccache)
if(AVISORA_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${AVISORA_CCACHE})
endif()

function(avisora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# avisora_folder_library(name LIBS ...): the folder's one library, made of every
# .h/.cpp in it except program entries (main_*.cpp), which the folder adds itself.
function(avisora_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXTRA" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main_[^/]*\\.cpp$")
  # An empty unit keeps a folder whose sources are still to come buildable.
  set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_unit.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// the folder's library\n")
  endif()
  add_library(${name} STATIC ${sources} ${empty} ${ARG_EXTRA})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  avisora_warnings(${name})
endfunction()

# avisora_program(name SOURCE main_x.cpp LIBS ...): a program in build/bin, linked with
# every relocation resolved at start and then read-only (full RELRO) where ELF has it.
function(avisora_program name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${name} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
  avisora_warnings(${name})
endfunction()

# Environment of every test: offscreen windows, pinned time zone and language.
# The fixture in tests/support gives each test its own temporary alias database and
# registry file; the dummy paths here make a test that forgot it fail loudly instead
# of touching the user's data.
set(AVISORA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen;TZ=America/Sao_Paulo;LANG=C.UTF-8;LC_ALL=C.UTF-8;AVISORA_DB=/nonexistent/avisora-test.db;AVISORA_REGISTRY=/nonexistent/avisora-test.json")

# avisora_test(name SOURCES ... LIBS ...): one Qt Test program registered with CTest.
function(avisora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE avisora_testsupport Qt6::Test ${ARG_LIBS})
  avisora_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${AVISORA_TEST_ENV}" TIMEOUT 300)
endfunction()

# avisora_folder_tests(LIBS ...): every tst_*.cpp of the folder is one test program.
function(avisora_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    avisora_test(${name} SOURCES ${src} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
