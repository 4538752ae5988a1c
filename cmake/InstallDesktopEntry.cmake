# Runs while installing: writes the desktop entry that starts the installed bundle's program.
get_filename_component(program
    "${CMAKE_INSTALL_PREFIX}/${TARNWICK_BUNDLE_DESTINATION}/ProjectTarnwick.app/Contents/bin/ProjectTarnwick"
    ABSOLUTE)

# TryExec is a string value, which escapes a backslash. Exec is a command line: an argument
# with a reserved character is quoted, with `"`, `` ` ``, `$` and `\` escaped inside the
# quotes, then escaped again as a string value; a literal percent sign is doubled.
string(REPLACE "\\" "\\\\" TARNWICK_DESKTOP_TRY_EXEC "${program}")
set(exec "${program}")
if(exec MATCHES "[^A-Za-z0-9/._+-]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    string(REPLACE "\\" "\\\\" exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" TARNWICK_DESKTOP_EXEC "${exec}")

set(entry "${TARNWICK_DESKTOP_STAGING}/${TARNWICK_BUNDLE_ID}.desktop")
configure_file("${TARNWICK_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL "${entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${TARNWICK_DESKTOP_DESTINATION}")
