# Installation and the Debian package (cmake --build build --target package).
include(GNUInstallDirs)

add_executable(write_icon ${CMAKE_SOURCE_DIR}/packaging/write_icon.cpp)
target_link_libraries(write_icon PRIVATE tikcore)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tikmaraton.svg
                   COMMAND write_icon ${CMAKE_BINARY_DIR}/tikmaraton.svg
                   DEPENDS write_icon
                   COMMENT "Drawing the program icon")
add_custom_target(program_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/tikmaraton.svg)

install(TARGETS tikmaraton RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tikmaraton.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/io.github.tikmaraton.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/tikmaraton.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tikmaraton")
set(CPACK_PACKAGE_VENDOR "Tıkmaraton")
set(CPACK_PACKAGE_CONTACT "Tıkmaraton <tikmaraton@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Timed mouse-skills game for pupils (Turkish interface)")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "tikmaraton")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Timed mouse-skills game for pupils (Turkish interface)\n A pupil types a name, clicks and double-clicks the numbers 1 to 9 in order,\n sorts nine digits with the left and right mouse buttons and drags eight\n colour chips onto their boxes while a stopwatch counts. Every game is\n ranked on a paged best list.")
include(CPack)
