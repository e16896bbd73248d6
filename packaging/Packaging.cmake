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
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/kestonia)

# Who answers for the package: the Debian maintainer field and the copyright
# file's contact both come from here, e.g. cmake -DKESTONIA_MAINTAINER="Name <mail>".
set(KESTONIA_MAINTAINER "Kestonia developers <developers@kestonia.invalid>" CACHE STRING
    "The package's maintainer, as Name <address>")

# The icon is a frame of the room itself, rendered by the program at each of
# the icon theme's usual sizes (supersampled, so that even 16 x 16 reads).
set(KESTONIA_ICON_VIEW 120.000,-120.000,70.000,135.000,-8.000)
set(KESTONIA_ICONS)
foreach(side 16 22 24 32 48 64 128 256)
  set(folder ${CMAKE_BINARY_DIR}/icons/${side}x${side})
  add_custom_command(
    OUTPUT ${folder}/kestonia.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND kestonia --headless --frames 1 --time-step 0 --start-time 52 --size ${side}x${side}
            --overlay none --supersample 4 --threads 1 --data ${CMAKE_BINARY_DIR}/data
            --camera ${KESTONIA_ICON_VIEW} --screenshot ${folder}/kestonia.png
    DEPENDS kestonia kestonia_images
    COMMENT "Rendering the ${side}x${side} icon"
    VERBATIM
  )
  list(APPEND KESTONIA_ICONS ${folder}/kestonia.png)
  install(FILES ${folder}/kestonia.png DESTINATION share/icons/hicolor/${side}x${side}/apps)
endforeach()
# The scalable icon, the same room drawn in vectors by the project's own tool.
set(KESTONIA_SCALABLE_ICON ${CMAKE_BINARY_DIR}/icons/scalable/kestonia.svg)
add_custom_command(
  OUTPUT ${KESTONIA_SCALABLE_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/scalable
  COMMAND kestonia-icon-svg ${KESTONIA_SCALABLE_ICON}
  DEPENDS kestonia-icon-svg
  COMMENT "Drawing the scalable icon"
  VERBATIM
)
list(APPEND KESTONIA_ICONS ${KESTONIA_SCALABLE_ICON})
install(FILES ${KESTONIA_SCALABLE_ICON} DESTINATION share/icons/hicolor/scalable/apps)
add_custom_target(kestonia_icons ALL DEPENDS ${KESTONIA_ICONS})

# The machine-readable copyright file, with the fonts' licence the font and
# the logo images were rendered under.
set(KESTONIA_FONT_COPYRIGHT /usr/share/doc/fonts-dejavu-core/copyright)
set(KESTONIA_FONT_LICENSE_TEXT " See /usr/share/doc/fonts-dejavu-core/copyright.")
if(EXISTS ${KESTONIA_FONT_COPYRIGHT})
  file(READ ${KESTONIA_FONT_COPYRIGHT} fontCopyright)
  string(FIND "${fontCopyright}" "License: bitstream-vera\n" licenceStart)
  if(licenceStart GREATER -1)
    # The licence's own lines, up to the blank line after them.
    math(EXPR licenceStart "${licenceStart} + 24")
    string(SUBSTRING "${fontCopyright}" ${licenceStart} -1 licenceText)
    string(FIND "${licenceText}" "\n\n" licenceEnd)
    string(SUBSTRING "${licenceText}" 0 ${licenceEnd} KESTONIA_FONT_LICENSE_TEXT)
  endif()
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION share/doc/kestonia)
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
  # Installed compressed, as Debian's manual pages are (-n: no name or time
  # in the header, so the same page gives the same bytes).
  add_custom_command(
    OUTPUT ${KESTONIA_MANUAL} ${KESTONIA_MANUAL}.gz
    COMMAND ${KESTONIA_HELP2MAN} --no-info --section 1
            --name "a real-time ray-tracing demo"
            --include ${CMAKE_SOURCE_DIR}/packaging/kestonia.h2m
            --output ${KESTONIA_MANUAL} $<TARGET_FILE:kestonia>
    COMMAND gzip -9nkf ${KESTONIA_MANUAL}
    DEPENDS kestonia ${CMAKE_SOURCE_DIR}/packaging/kestonia.h2m
    COMMENT "Writing the manual page from kestonia --help"
    VERBATIM
  )
  add_custom_target(kestonia_manual ALL DEPENDS ${KESTONIA_MANUAL}.gz)
  install(FILES ${KESTONIA_MANUAL}.gz DESTINATION share/man/man1)
else()
  message(WARNING "help2man is missing: no manual page will be made or installed")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestonia)
set(CPACK_PACKAGE_VENDOR "Kestonia")
set(CPACK_PACKAGE_CONTACT "${KESTONIA_MAINTAINER}")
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
