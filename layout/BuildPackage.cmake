# Lays out the package's tree, builds the Debian archive from it, and unpacks the archive again
# for the tests to install. Called by the build with the paths it names (see CMakeLists.txt).
file(REMOVE_RECURSE ${STAGE} ${UNPACKED})

file(MAKE_DIRECTORY ${STAGE}/DEBIAN)

# The files of this folder, in the tree they have on the device.
file(COPY ${LAYOUT}/Library DESTINATION ${STAGE})

# What each deliverable declared (see HalvioModule.cmake), one "kind|source|place" a line: its
# binary under its device name, without the debug info a package does not carry, and its files.
file(STRINGS ${MANIFEST} entries)
foreach(entry ${entries})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 kind)
  list(GET fields 1 source)
  list(GET fields 2 place)
  if(kind STREQUAL "binary")
    get_filename_component(folder ${STAGE}/${place} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${STRIP} --strip-debug -o ${STAGE}/${place} ${source}
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(MAKE_DIRECTORY ${STAGE}/${place})
    file(COPY ${source} DESTINATION ${STAGE}/${place})
  endif()
endforeach()

# Installed-Size as dpkg counts it: every file in KiB, rounded up, and one for each folder.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${STAGE}/*)
list(FILTER entries EXCLUDE REGEX "^${STAGE}/DEBIAN")
set(INSTALLED_SIZE 0)
foreach(entry ${entries})
  if(IS_DIRECTORY ${entry})
    math(EXPR INSTALLED_SIZE "${INSTALLED_SIZE} + 1")
  else()
    file(SIZE ${entry} size)
    math(EXPR INSTALLED_SIZE "${INSTALLED_SIZE} + (${size} + 1023) / 1024")
  endif()
endforeach()
configure_file(${LAYOUT}/DEBIAN/control ${STAGE}/DEBIAN/control @ONLY)

execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${STAGE} ${ARCHIVE}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DPKG_DEB} -x ${ARCHIVE} ${UNPACKED} COMMAND_ERROR_IS_FATAL ANY)
