# libical, for every folder that reads rules or calendars (reminders/, exchange/):
# pkg-config where it is installed, else a plain search that a cross toolchain's
# prefix satisfies (the static Windows build). Sets AVISORA_LIBICAL to the target to
# link, and LIBICAL_INCLUDE_DIR on the plain search.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING)
  pkg_check_modules(LIBICAL IMPORTED_TARGET libical)
endif()
if(TARGET PkgConfig::LIBICAL)
  set(AVISORA_LIBICAL PkgConfig::LIBICAL)
else()
  find_path(LIBICAL_INCLUDE_DIR libical/ical.h REQUIRED)
  find_library(LIBICAL_LIBRARY NAMES ical libical REQUIRED)
  add_library(avisora_libical INTERFACE)
  target_include_directories(avisora_libical INTERFACE ${LIBICAL_INCLUDE_DIR})
  target_link_libraries(avisora_libical INTERFACE ${LIBICAL_LIBRARY})
  if(WIN32)
    target_compile_definitions(avisora_libical INTERFACE LIBICAL_ICAL_STATIC_DEFINE)
  endif()
  set(AVISORA_LIBICAL avisora_libical)
endif()
