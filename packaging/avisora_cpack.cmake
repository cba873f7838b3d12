# The Debian package: `cpack -G DEB` in the build folder (after building) makes
# avisora_<version>_<arch>.deb from the install rules of packaging/CMakeLists.txt.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME avisora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${AVISORA_PUBLISHER}")
set(AVISORA_MAINTAINER "Equipe Avisora <equipe@avisora.example>" CACHE STRING
    "The package's maintainer: a name and an e-mail address")
set(CPACK_PACKAGE_CONTACT "${AVISORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gerenciador de lembretes / reminder manager")
set(CPACK_PACKAGE_DESCRIPTION
"Avisora guarda lembretes (data, hora, texto e repetição) e, residente na
área de notificação, abre cada lembrete na hora certa, numa janela própria,
com o som de alarme. Inclui o conversor dos lembretes do Avisora 1.x.

Avisora keeps reminders (date, time, text and repetition) and, resident in
the notification area, opens each one when it falls due, in a window of its
own, with the alarm sound. Its interface is in Brazilian Portuguese.
Includes the converter of Avisora 1.x reminders.")
set(CPACK_STRIP_FILES ON)

# The files go where the install rules put them for the prefix /usr, with the
# autostart entry in /etc: the package is staged with DESTDIR and that prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)

set(CPACK_DEBIAN_PACKAGE_NAME avisora)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${AVISORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The autostart entry is a configuration file: a user who removes or edits it keeps
# that choice across upgrades (the README and avisora(1) say how to turn it off).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles "/etc/xdg/autostart/avisora.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)

# Qt loads its own Portuguese texts and its platform plug-ins at run time, so those
# packages are named here;
# dpkg-shlibdeps, when present, adds the shared libraries the programs and the sound
# module link, with their versions (libqt6svg6 among them: the artwork links Qt SVG, whose
# package also holds the SVG icon engine). A package named twice is refused by the test.
# The X11 platform plug-in too: on a Wayland session the program runs through XWayland
# (platform/core/display_platform.h), and libqt6gui6 only recommends the plug-ins.
set(avisora_runtime "qt6-translations-l10n (>= 6.4)" "qt6-qpa-plugins (>= 6.4)")
find_program(AVISORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(AVISORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  list(PREPEND avisora_runtime
       "libqt6core6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6widgets6 (>= 6.4)"
       "libqt6multimedia6 (>= 6.4)" "libqt6svg6 (>= 6.4)" "libqt6network6 (>= 6.4)" "libsecret-1-0"
       "libsqlite3-0")
endif()
list(JOIN avisora_runtime ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
