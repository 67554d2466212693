# Installation: the program, its two desktop entries, icon and AppStream metainfo. The Debian
# package (debian/) installs through these rules, with the program in games/ (CMAKE_INSTALL_BINDIR).
include(GNUInstallDirs)

add_executable(write_icon ${CMAKE_SOURCE_DIR}/packaging/write_icon.cpp)
target_link_libraries(write_icon PRIVATE tikassets)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tikmaraton.svg
                   COMMAND write_icon ${CMAKE_BINARY_DIR}/tikmaraton.svg
                   DEPENDS write_icon
                   COMMENT "Drawing the program icon")
add_custom_target(program_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/tikmaraton.svg)

install(TARGETS tikmaraton RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The game, and the teacher's report of its games ("Tıkmaraton Sonuçları", `tikmaraton --report`).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tikmaraton.desktop
              ${CMAKE_SOURCE_DIR}/packaging/tikmaraton-sonuclar.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/io.github.tikmaraton.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/tikmaraton.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
