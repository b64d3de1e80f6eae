# SPDX-License-Identifier: GPL-3.0-or-later
# Installing Tavrel and Brightfen as desktop programs (cmake --install, with
# CMAKE_INSTALL_PREFIX and DESTDIR), and the Debian package made from that
# (cpack -G DEB in the build folder).
#
# The layout under the prefix is fixed: an installed Tavrel finds "Read Me.txt"
# in ../share/tavrel beside its bin/ folder (kInstalledDataFolder in
# platform/program_folder.h), and that folder tells it that it is installed.
# It finds tavrel-ptrace-helper in ../lib/tavrel (PtraceHelperPath in
# process/ptrace_helper_client.h).

set(TAVREL_APP_ID com.quenwick.Tavrel)
set(BRIGHTFEN_APP_ID com.quenwick.Brightfen)
set(TAVREL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(TAVREL_ICON_SIZES 16 24 32 48 64 128 256)

foreach(program tavrel brightfen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
set(TAVREL_HELPER_DIR lib/tavrel)
install(TARGETS tavrel-ptrace-helper RUNTIME DESTINATION ${TAVREL_HELPER_DIR})

# Manual pages and the package's documents, compressed as Debian wants them
# (gzip -9n: no name, no time stamp, so the same bytes every build).
set(TAVREL_MAN_PAGES tavrel.1 brightfen.6 tavrel-ptrace-helper.8)
set(TAVREL_COMPRESSED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
function(tavrel_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
foreach(page ${TAVREL_MAN_PAGES})
  string(REGEX REPLACE "^.*\\." "" section ${page})
  tavrel_gzip(${TAVREL_DIST_DIR}/man/${page} ${CMAKE_BINARY_DIR}/dist/${page}.gz)
  list(APPEND TAVREL_COMPRESSED ${CMAKE_BINARY_DIR}/dist/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${page}.gz DESTINATION share/man/man${section})
endforeach()
tavrel_gzip(${TAVREL_DIST_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/dist/changelog.gz)
list(APPEND TAVREL_COMPRESSED ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_target(tavrel_compressed_docs ALL DEPENDS ${TAVREL_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/dist/changelog.gz ${TAVREL_DIST_DIR}/debian/copyright
        DESTINATION share/doc/tavrel)

install(FILES "${CMAKE_SOURCE_DIR}/Read Me.txt" ${TAVREL_DIST_DIR}/brightfen.h DESTINATION share/tavrel)
install(FILES ${TAVREL_DIST_DIR}/${TAVREL_APP_ID}.desktop ${TAVREL_DIST_DIR}/${BRIGHTFEN_APP_ID}.desktop
        DESTINATION share/applications)
install(FILES ${TAVREL_DIST_DIR}/${TAVREL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size ${TAVREL_ICON_SIZES})
  install(FILES ${TAVREL_DIST_DIR}/icons/hicolor/${size}x${size}/apps/${TAVREL_APP_ID}.png
                ${TAVREL_DIST_DIR}/icons/hicolor/${size}x${size}/apps/${BRIGHTFEN_APP_ID}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${TAVREL_DIST_DIR}/icons/${TAVREL_APP_ID}.svg ${TAVREL_DIST_DIR}/icons/${BRIGHTFEN_APP_ID}.svg
        DESTINATION share/icons/hicolor/scalable/apps)

# The Debian package: one package with both programs, installed under /usr.
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR Quenwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory viewer and editor for running games, in Japanese")
# Each line of the description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tavrel attaches to a running program, typically a game, and reads and changes\n\
its memory: codes run against the target by hand or on a timer, a memory search\n\
narrows down where a value lives, and a hex editor shows and edits the memory.\n\
Its user interface is Japanese. Brightfen, a tiny game to practise on, comes\n\
with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quenwick <tavrel@quenwick.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; setcap runs in the post-install
# step, on the helper alone; the Japanese texts are drawn in IPA Gothic, and Qt's own dialogs and
# buttons take theirs from Qt's translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(TAVREL_INSTALLED_HELPER
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${TAVREL_HELPER_DIR}/tavrel-ptrace-helper)
configure_file(${TAVREL_DIST_DIR}/debian/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
