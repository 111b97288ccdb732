# Installation and the Windows installer. An installed Kestrona is one folder: the
# executables at its root with their read-only resources (app/theme.qss, assets/)
# beside them; the program keeps its writable data there too, so the Windows
# installer installs per user (under %LOCALAPPDATA%\Programs), where the user may
# write, and needs no administrator rights.
set(KESTRONA_INSTALL_DIR .)

install(TARGETS kestrona-cli RUNTIME DESTINATION ${KESTRONA_INSTALL_DIR} COMPONENT kestrona)
if(TARGET kestrona)
    install(TARGETS kestrona RUNTIME DESTINATION ${KESTRONA_INSTALL_DIR} COMPONENT kestrona)
    install(FILES "${PROJECT_SOURCE_DIR}/app/theme.qss" DESTINATION ${KESTRONA_INSTALL_DIR}/app COMPONENT kestrona)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION ${KESTRONA_INSTALL_DIR}/assets COMPONENT kestrona)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/samples/demo-drawing.pdf" DESTINATION ${KESTRONA_INSTALL_DIR}/samples
        COMPONENT kestrona)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/samples/starter-symbols" DESTINATION ${KESTRONA_INSTALL_DIR}/samples
        COMPONENT kestrona)
# The default export template, for the user to change in place (the installer keeps
# a copy that is already there).
install(FILES "${PROJECT_SOURCE_DIR}/samples/尺寸模板.xlsx" DESTINATION ${KESTRONA_INSTALL_DIR} COMPONENT kestrona)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION ${KESTRONA_INSTALL_DIR} COMPONENT kestrona)

# windeployqt copies the Qt libraries, plugins (platform, styles, image formats,
# SVG) and the Chinese Qt translations next to kestrona.exe at install time.
if(WIN32 AND TARGET kestrona)
    get_target_property(kestrona_qmake Qt6::qmake IMPORTED_LOCATION)
    if(kestrona_qmake)
        get_filename_component(kestrona_qt_bin "${kestrona_qmake}" DIRECTORY)
    endif()
    find_program(KESTRONA_WINDEPLOYQT NAMES windeployqt windeployqt6 windeployqt.debug.bat
                 HINTS "${kestrona_qt_bin}" "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
                       "${QT6_INSTALL_PREFIX}/tools/Qt6/bin")
    option(KESTRONA_DEPLOY_QT "Run windeployqt on install" ON)
    if(KESTRONA_DEPLOY_QT AND KESTRONA_WINDEPLOYQT)
        install(CODE "
            set(exe \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:kestrona>\")
            message(STATUS \"windeployqt: \${exe}\")
            execute_process(COMMAND \"${KESTRONA_WINDEPLOYQT}\" --no-compiler-runtime --no-system-d3d-compiler
                                    --no-opengl-sw --translations zh_CN
                                    --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${exe}\"
                            RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR \"windeployqt failed: \${result}\")
            endif()
        " COMPONENT kestrona)
        # The MSVC runtime goes with the program (the installer does not assume it).
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${KESTRONA_INSTALL_DIR})
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_COMPONENT kestrona)
        include(InstallRequiredSystemLibraries)
    elseif(KESTRONA_DEPLOY_QT)
        message(WARNING "windeployqt not found: the installed program will lack its Qt libraries")
    endif()
endif()

# Installer: NSIS (cmake/windows/kestrona.nsi), one definition for the MSVC route
# and the cross build. `cmake --build <build> --target windows_installer` makes
# Kestrona-<version>-win64-setup.exe in the build folder from an installed folder
# (KESTRONA_INSTALLER_SOURCE, default <build>/install); scripts/package-windows
# does the same from Linux. `cpack` makes a zip of the same folder.
set(KESTRONA_INSTALLER_SOURCE "${PROJECT_BINARY_DIR}/install" CACHE PATH "Installed folder the installer packs")
add_custom_target(windows_installer
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM_DIR=${KESTRONA_INSTALLER_SOURCE}"
            "-DOUT_FILE=${PROJECT_BINARY_DIR}/Kestrona-${PROJECT_VERSION}-win64-setup.exe"
            "-DVERSION=${PROJECT_VERSION}" -P "${PROJECT_SOURCE_DIR}/cmake/windows/make_installer.cmake"
    VERBATIM)

set(CPACK_PACKAGE_NAME "Kestrona")
set(CPACK_PACKAGE_VENDOR "Kestrona")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
if(WIN32)
    set(CPACK_PACKAGE_FILE_NAME "Kestrona-${PROJECT_VERSION}-win64")
else()
    set(CPACK_PACKAGE_FILE_NAME "Kestrona-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
if(WIN32)
    set(CPACK_GENERATOR "ZIP")
else()
    set(CPACK_GENERATOR "TGZ")
endif()
include(CPack)
