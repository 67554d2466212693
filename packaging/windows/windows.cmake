# The Windows program: Tikmaraton.exe, a windowed program carrying the mouse icon and its version
# information. The icon is written by the host build's write_icon (packaging/windows/build.sh).
set(TIK_WINDOWS_ICON "" CACHE FILEPATH "The program icon (.ico) written by write_icon")
if(NOT EXISTS "${TIK_WINDOWS_ICON}")
    message(FATAL_ERROR "TIK_WINDOWS_ICON must name the .ico file written by write_icon")
endif()

enable_language(RC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tikmaraton.rc.in ${CMAKE_BINARY_DIR}/tikmaraton.rc @ONLY)
target_sources(tikmaraton PRIVATE ${CMAKE_BINARY_DIR}/tikmaraton.rc)
# main() is entered through the compiler's own WinMain: under Qt's entry point the platform plugin
# was never loaded (seen under Wine).
set_target_properties(tikmaraton PROPERTIES WIN32_EXECUTABLE ON OUTPUT_NAME Tikmaraton
                                            qt_no_entrypoint ON)

# TikmaratonSetup.exe: run by the installer, as SYSTEM, to give %ProgramData%\Tikmaraton and its
# setting file their rights (machine_setup.cpp).
add_executable(tikmaraton-machine-setup ${CMAKE_CURRENT_LIST_DIR}/machine_setup.cpp)
target_link_libraries(tikmaraton-machine-setup PRIVATE tikstorage)
set_target_properties(tikmaraton-machine-setup PROPERTIES OUTPUT_NAME TikmaratonSetup)
