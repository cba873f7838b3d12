# Helpers shared by every folder: warnings, libraries and tests.

find_program(AVISORA_CCACHE ccache)
if(AVISORA_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${AVISORA_CCACHE})
endif()

function(avisora_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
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

# avisora_program(name [GUI] SOURCE main_x.cpp LIBS ... [DESCRIPTION text] [FILE name.ext]):
# a program in build/bin, linked with every relocation resolved at start and then
# read-only (full RELRO) where ELF has it. GUI: a windowed program (no console on
# Windows) carrying the application icon as its Windows resource. On Windows every
# program carries a version resource (cmake/versao.rc.in): DESCRIPTION (else the name),
# the product, the publisher and the version that Explorer's properties show. FILE:
# another file name than name.exe (the console companion avisora.com).
function(avisora_program name)
  cmake_parse_arguments(ARG "GUI" "SOURCE;DESCRIPTION;FILE" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${name} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
  avisora_warnings(${name})
  if(ARG_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
    if(TARGET avisora_icone)
      target_link_libraries(${name} PRIVATE avisora_icone)
    endif()
  endif()
  set(file_name ${name}${CMAKE_EXECUTABLE_SUFFIX})
  if(ARG_FILE)
    set(file_name ${ARG_FILE})
    get_filename_component(base ${ARG_FILE} NAME_WE)
    get_filename_component(suffix ${ARG_FILE} LAST_EXT)
    # (Its import library keeps the target's name: the other program's is OUTPUT_NAME's.)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${base} SUFFIX ${suffix} ARCHIVE_OUTPUT_NAME ${name})
  endif()
  if(WIN32)
    set(AVISORA_RC_DESCRIPTION "${ARG_DESCRIPTION}")
    if(NOT AVISORA_RC_DESCRIPTION)
      set(AVISORA_RC_DESCRIPTION ${name})
    endif()
    set(AVISORA_RC_FILE ${file_name})
    get_filename_component(AVISORA_RC_INTERNAL ${file_name} NAME_WE)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/versao.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_versao.rc @ONLY)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_versao.rc)
  endif()
endfunction()

# Environment of every test: offscreen windows, pinned time zone and language.
# The fixture in tests/support gives each test its own temporary alias database and
# registry file; the dummy paths here make a test that forgot it fail loudly instead
# of touching the user's data.
set(AVISORA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen;TZ=America/Sao_Paulo;LANG=C.UTF-8;LC_ALL=C.UTF-8;AVISORA_DB=/nonexistent/avisora-test.db;AVISORA_REGISTRY=/nonexistent/avisora-test.json")
if(CMAKE_CROSSCOMPILING AND WIN32 AND AVISORA_WINDOWS_TOOLCHAIN)
  # The runner under Wine finds the toolchain this tree was configured with.
  list(APPEND AVISORA_TEST_ENV "AVISORA_WINDOWS_TOOLCHAIN=${AVISORA_WINDOWS_TOOLCHAIN}")
endif()

# avisora_test(name [CORE] SOURCES ... LIBS ...): one Qt Test program registered with
# CTest. A CORE test stands on the core's fixtures alone and may not link widgets.
function(avisora_test name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<1:${CMAKE_BINARY_DIR}/tests>)
  if(ARG_CORE)
    target_link_libraries(${name} PRIVATE avisora_testsupport_core Qt6::Test ${ARG_LIBS})
    avisora_core_only(${name})
  else()
    target_link_libraries(${name} PRIVATE avisora_testsupport Qt6::Test ${ARG_LIBS})
  endif()
  avisora_warnings(${name})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # Under Wine, through the runner that shows the test's report (tools/wine_run.sh).
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tools/wine_run.sh --qtest $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${AVISORA_TEST_ENV}" TIMEOUT 300)
endfunction()

# avisora_folder_tests([CORE] LIBS ...): every tst_*.cpp of the folder is one test program.
function(avisora_folder_tests)
  cmake_parse_arguments(ARG "CORE" "" "LIBS" ${ARGN})
  set(core)
  if(ARG_CORE)
    set(core CORE)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    avisora_test(${name} ${core} SOURCES ${src} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# The core (platform/core, data, store and their tests) holds no widget: it links no Qt
# module but Core and Test, and includes no header of the widget layers. Targets are
# marked with avisora_core_only(); avisora_check_core_only(), called once every target
# exists, fails the configuration when a marked target breaks the rule.
set_property(GLOBAL PROPERTY AVISORA_CORE_ONLY "")
set(AVISORA_CORE_FORBIDDEN_LIBS "^Qt6?::(Gui|Widgets|Multimedia|Svg|SvgWidgets|Sql)$")
set(AVISORA_CORE_FORBIDDEN_INCLUDES
    "#[ \t]*include[ \t]*[<\"](Qt(Gui|Widgets|Multimedia|Svg|Sql)/|QSql|QWidget|QApplication|QDialog|(platform|editing|alerting|settings|shell|converter|commandline|tests/support)/[a-z_]+\\.h)")

function(avisora_core_only)
  set_property(GLOBAL APPEND PROPERTY AVISORA_CORE_ONLY ${ARGN})
endfunction()

# Every library target links, directly or through others.
function(_avisora_link_closure target out)
  set(seen ${${out}})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    set(links)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(public ${t} INTERFACE_LINK_LIBRARIES)
    if(public)
      list(APPEND links ${public})
    endif()
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l MATCHES "^\\$<" OR l IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${l})
      list(APPEND todo ${l})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(avisora_check_core_only)
  get_property(targets GLOBAL PROPERTY AVISORA_CORE_ONLY)
  foreach(t ${targets})
    set(closure)
    _avisora_link_closure(${t} closure)
    foreach(l ${closure})
      if(l MATCHES "${AVISORA_CORE_FORBIDDEN_LIBS}")
        message(FATAL_ERROR "${t} is part of the core and may not link ${l}")
      endif()
    endforeach()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    foreach(src ${sources})
      if(NOT IS_ABSOLUTE ${src})
        set(src ${dir}/${src})
      endif()
      if(NOT EXISTS ${src} OR NOT src MATCHES "\\.(h|cpp)$")
        continue()
      endif()
      file(STRINGS ${src} bad REGEX "${AVISORA_CORE_FORBIDDEN_INCLUDES}")
      if(bad)
        message(FATAL_ERROR "${src} is part of the core and may not include: ${bad}")
      endif()
    endforeach()
  endforeach()
endfunction()
