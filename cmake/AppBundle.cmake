# Assembles ProjectTarnwick.app in the build tree: Contents/Info.plist, the programs in
# Contents/bin/, and in Contents/Resources/ (the first folder where the text lookup of a
# bundled program searches) the core's catalogs and the application's icon. Installing puts
# the bundle, its desktop entry and its icon under the prefix.
include(GNUInstallDirs)
set(app_bundle ${CMAKE_BINARY_DIR}/ProjectTarnwick.app)
set(app_contents ${app_bundle}/Contents)
set(app_icon ${PROJECT_SOURCE_DIR}/Sources/TarnwickApp/Resources/${TARNWICK_BUNDLE_ID}.svg)
# The class of the application's windows: the application's name.
set(TARNWICK_WINDOW_CLASS "Project Tarnwick")
set(TARNWICK_BUNDLE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/project-tarnwick)

configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in ${app_contents}/Info.plist @ONLY)

set(bundle_programs tarnwick-open tarnwick-json)
if(TARGET ProjectTarnwick)
    list(APPEND bundle_programs ProjectTarnwick ProjectTarnwick-desktop)
endif()

set(program_copies)
foreach(program IN LISTS bundle_programs)
    list(APPEND program_copies COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${app_contents}/bin/)
endforeach()

get_target_property(core_resource_bundle TarnwickCoreResources TARNWICK_BUNDLE_DIR)

add_custom_target(TarnwickAppBundle ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${app_contents}/bin
    ${program_copies}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${core_resource_bundle} ${app_contents}/Resources
    COMMAND ${CMAKE_COMMAND} -E copy ${app_icon} ${app_contents}/Resources/
    COMMENT "Assembling ProjectTarnwick.app"
    VERBATIM)
add_dependencies(TarnwickAppBundle ${bundle_programs} TarnwickCoreResources)

install(DIRECTORY ${app_bundle} DESTINATION ${TARNWICK_BUNDLE_DESTINATION} USE_SOURCE_PERMISSIONS)
install(FILES ${app_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The desktop entry names the installed program by its absolute path, known only once the
# prefix is, so it is written while installing. It is named after the bundle identifier, the
# application's desktop file name, so launchers match its windows, autostart entry and badge.
install(CODE "
    set(TARNWICK_BUNDLE_ID \"${TARNWICK_BUNDLE_ID}\")
    set(TARNWICK_WINDOW_CLASS \"${TARNWICK_WINDOW_CLASS}\")
    set(TARNWICK_BUNDLE_DESTINATION \"${TARNWICK_BUNDLE_DESTINATION}\")
    set(TARNWICK_DESKTOP_DESTINATION \"${CMAKE_INSTALL_DATADIR}/applications\")
    set(TARNWICK_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/ProjectTarnwick.desktop.in\")
    set(TARNWICK_DESKTOP_STAGING \"${CMAKE_BINARY_DIR}/desktop\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)
