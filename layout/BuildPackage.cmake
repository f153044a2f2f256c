# Lays out the package's tree, builds the Debian archive from it, and unpacks the archive again
# for the tests to install. Called by the build with the paths it names (see CMakeLists.txt).
file(REMOVE_RECURSE ${STAGE} ${UNPACKED})

set(substrate ${STAGE}/Library/MobileSubstrate/DynamicLibraries)
set(bundle ${STAGE}/Library/PreferenceBundles/HalvioPro2.bundle)
set(switch_bundle ${STAGE}/Library/Switches/LumaStep.bundle)
set(loader ${STAGE}/Library/PreferenceLoader/Preferences)
file(MAKE_DIRECTORY ${substrate} ${bundle} ${switch_bundle} ${loader} ${STAGE}/DEBIAN)

file(COPY ${LAYOUT}/Library/MobileSubstrate/DynamicLibraries/HalvioPro2.plist
     DESTINATION ${substrate})
file(COPY ${LAYOUT}/Library/PreferenceLoader/Preferences/HalvioPro2.plist DESTINATION ${loader})
file(GLOB resources ${RESOURCES}/*)
file(COPY ${resources} DESTINATION ${bundle})
file(COPY ${SWITCH_INFO} DESTINATION ${switch_bundle})

# The binaries under their device names, without the debug info a package does not carry.
function(install_binary source target)
  execute_process(COMMAND ${STRIP} --strip-debug -o ${target} ${source} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
install_binary(${TWEAK} ${substrate}/HalvioPro2.dylib)
install_binary(${PREFS} ${bundle}/HalvioPro2)
install_binary(${SWITCH} ${switch_bundle}/LumaStep)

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
