# Assembles ProjectTarnwick.app in the build tree: Contents/Info.plist, the programs in
# Contents/bin/, and in Contents/Resources/ (the first folder where the text lookup of a
# bundled program searches) the core's catalogs, the desktop entry and the application's icon.
set(app_bundle ${CMAKE_BINARY_DIR}/ProjectTarnwick.app)
set(app_contents ${app_bundle}/Contents)

configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in ${app_contents}/Info.plist @ONLY)
# The desktop entry is named after the bundle identifier, the application's desktop file name,
# so launchers match its windows, autostart entry and badge to it.
set(app_desktop_entry ${CMAKE_BINARY_DIR}/desktop/${TARNWICK_BUNDLE_ID}.desktop)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProjectTarnwick.desktop.in ${app_desktop_entry} @ONLY)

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
    COMMAND ${CMAKE_COMMAND} -E copy ${app_desktop_entry} ${app_contents}/Resources/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/Sources/TarnwickApp/Resources/${TARNWICK_BUNDLE_ID}.svg ${app_contents}/Resources/
    COMMENT "Assembling ProjectTarnwick.app"
    VERBATIM)
add_dependencies(TarnwickAppBundle ${bundle_programs} TarnwickCoreResources)
