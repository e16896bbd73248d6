# Installing the demo like any other program (cmake --install build --prefix P)
# and the Debian package made from the same rules (make package).
#
# The program finds its images in share/kestonia beside its bin folder, so the
# layout below is fixed rather than taken from GNUInstallDirs.
install(TARGETS kestonia RUNTIME DESTINATION bin)
# An installed program keeps the path to a library linked from outside the
# system's folders (clang's own runtimes in /usr/lib/llvm-14/lib), so that
# it runs with the very library it was built against.
set_target_properties(kestonia PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION share/kestonia
        FILES_MATCHING PATTERN "*.tga")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kestonia.desktop DESTINATION share/applications)
install(FILES ${CMAKE_BINARY_DIR}/kestonia.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/kestonia)
# The Phoronix Test Suite profile, to copy into the suite's local profiles.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pts/test-definition.xml
              ${CMAKE_SOURCE_DIR}/packaging/pts/results-definition.xml
        DESTINATION share/doc/kestonia/pts)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/pts/install.sh DESTINATION share/doc/kestonia/pts)
# The font and the logo are rendered from the DejaVu fonts: their licence
# travels with them.
set(KESTONIA_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright)
if(EXISTS ${KESTONIA_FONT_LICENCE})
  install(FILES ${KESTONIA_FONT_LICENCE} DESTINATION share/doc/kestonia RENAME FONTS-LICENCE)
else()
  message(WARNING "${KESTONIA_FONT_LICENCE} is missing (package fonts-dejavu-core): the "
                  "installed documentation will lack the fonts' licence")
endif()

# The manual page is the program's own --help, so it cannot fall behind the
# options. It needs the program to run on this machine.
find_program(KESTONIA_HELP2MAN help2man)
if(KESTONIA_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(KESTONIA_MANUAL ${CMAKE_BINARY_DIR}/kestonia.1)
  add_custom_command(
    OUTPUT ${KESTONIA_MANUAL}
    COMMAND ${KESTONIA_HELP2MAN} --no-info --section 1
            --name "a real-time ray-tracing demo"
            --include ${CMAKE_SOURCE_DIR}/packaging/kestonia.h2m
            --output ${KESTONIA_MANUAL} $<TARGET_FILE:kestonia>
    DEPENDS kestonia ${CMAKE_SOURCE_DIR}/packaging/kestonia.h2m
    COMMENT "Writing the manual page from kestonia --help"
    VERBATIM
  )
  add_custom_target(kestonia_manual ALL DEPENDS ${KESTONIA_MANUAL})
  install(FILES ${KESTONIA_MANUAL} DESTINATION share/man/man1)
else()
  message(WARNING "help2man is missing: no manual page will be made or installed")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestonia)
set(CPACK_PACKAGE_VENDOR "Kestonia")
set(CPACK_PACKAGE_CONTACT "Kestonia developers <kestonia@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time ray-tracing demo")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestonia I ray-traces a closed, textured room with three marble balls, a glass ball and three moving coloured lights, frame after frame, while the camera circles the room. It can also render offscreen and record the demo as a video.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The dependencies are read from the libraries the program links
# (dpkg-shlibdeps), so they follow whatever the build uses.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
