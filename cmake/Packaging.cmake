# Installation and the Debian package.
#
#   cmake --install <build> --prefix <root>     executable, desktop entry, AppStream metainfo, icons,
#                                               manual page, copyright and changelog
#   cpack --config <build>/CPackConfig.cmake    aroven-vimora_<version>_<arch>.deb
#
# Included at the end of the root CMakeLists.txt, after the aroven-vimora target exists.

if(NOT TARGET aroven-vimora)
  message(FATAL_ERROR "Packaging.cmake needs the aroven-vimora executable target; include it after that target")
endif()

include(GNUInstallDirs)

# The automation build lets WebDriver drive it and keeps the engine's inspector variables: it exists
# for the host suite alone. Refused first, before any file is installed (CPack installs the same way).
if(VIMORA_AUTOMATION)
  install(CODE "message(FATAL_ERROR \"this build has VIMORA_AUTOMATION=ON (WebDriver may drive it): it is never installed or packaged\")")
endif()

# The desktop entry, the window's class (WM_CLASS) and the hicolor icon name all use this one id,
# so the desktop pairs the running window with its menu entry and icon.
set(VIMORA_APP_ID com.corvane.vimora)
get_filename_component(_vimora_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

install(TARGETS aroven-vimora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${_vimora_root}/packaging/linux/${VIMORA_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_vimora_root}/packaging/linux/${VIMORA_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# icons/ names the 256 px render after its use as the 128 px image at double scale.
foreach(_vimora_size 16 32 48 64 128 256)
  if(_vimora_size EQUAL 256)
    set(_vimora_png "${_vimora_root}/icons/128x128@2x.png")
  else()
    set(_vimora_png "${_vimora_root}/icons/${_vimora_size}x${_vimora_size}.png")
  endif()
  install(FILES "${_vimora_png}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_vimora_size}x${_vimora_size}/apps"
          RENAME "${VIMORA_APP_ID}.png")
endforeach()
install(FILES "${_vimora_root}/icons/vimora.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${VIMORA_APP_ID}.svg")

# The manual page and the package's changelog, compressed as Debian's tools do (no name or time
# stamp in the gzip header, so rebuilds are identical); the copyright file stays plain text.
set(_vimora_docs "${CMAKE_CURRENT_BINARY_DIR}/package-docs")
add_custom_command(
  OUTPUT "${_vimora_docs}/aroven-vimora.1.gz" "${_vimora_docs}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${_vimora_docs}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_vimora_root}/packaging/linux/aroven-vimora.1"
          "${_vimora_root}/packaging/debian/changelog" "${_vimora_docs}"
  COMMAND gzip -9nf "${_vimora_docs}/aroven-vimora.1" "${_vimora_docs}/changelog"
  DEPENDS "${_vimora_root}/packaging/linux/aroven-vimora.1" "${_vimora_root}/packaging/debian/changelog"
  VERBATIM)
add_custom_target(vimora-package-docs DEPENDS "${_vimora_docs}/aroven-vimora.1.gz" "${_vimora_docs}/changelog.gz")
add_dependencies(aroven-vimora vimora-package-docs)
install(FILES "${_vimora_docs}/aroven-vimora.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_vimora_root}/packaging/debian/copyright" "${_vimora_docs}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/aroven-vimora")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME aroven-vimora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR corvane)
set(CPACK_PACKAGE_CONTACT "corvane <vimora@corvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop health companion for young adults (年轻人猝死预防助手)")
# Package tools show the long description line by line as written, so lines stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Aroven Vimora shows simulated heart rate, SpO2 and HRV, demonstrates a\n\
press-and-hold SOS alarm, keeps health reminders and a daily schedule, scores\n\
a short risk assessment and carries first-aid guides and a rule-based health\n\
advisor. It reads no sensor and opens no network connection; settings stay in\n\
the user's data folder.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Depends comes from the executable's shared libraries (dpkg-shlibdeps, Debian's dpkg-dev), and
# names what the page process's sandbox runs besides: the engine library depends on both today, but
# the program relies on them itself, so a package manager must keep them for it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page is Chinese with emoji; without these fonts it shows boxes, but it still works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji")
# The hicolor icon cache and the desktop database are refreshed by the dpkg triggers of
# hicolor-icon-theme and desktop-file-utils, so the package carries no maintainer scripts.

include(CPack)
