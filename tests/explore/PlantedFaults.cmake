# Faults planted in the deliverables themselves, each a copy of the package in which one source
# of one deliverable has a few lines changed, as a slip of its developer would: the explorer must
# find each from outside, by what the extension must do. Each fault is the text FIND in SOURCE
# (relative to the project) replaced by REPLACE; the build stops when FIND is no longer there, so
# that a fault cannot quietly stop being planted. The package is build/.../tests/explore/faults/
# NAME/HalvioPro2.deb; only the changed file is compiled again.
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE planted_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_property(planted_entries GLOBAL PROPERTY HALVIO_PACKAGE_ENTRIES)
get_property(planted_module_files GLOBAL PROPERTY HALVIO_PACKAGE_FILES)
set(HALVIO_PLANTED_FAULTS "")

function(halvio_planted_fault name deliverable source find replace)
  set(original ${PROJECT_SOURCE_DIR}/${source})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${original})
  file(READ ${original} text)
  string(FIND "${text}" "${find}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "planted fault ${name}: ${source} no longer holds the text it changes:\n"
                        "${find}")
  endif()
  string(REPLACE "${find}" "${replace}" planted "${text}")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/explore/faults/${name})
  get_filename_component(file_name ${source} NAME)
  get_filename_component(original_folder ${original} DIRECTORY)
  # Written only when it changes, so that a configure does not compile it again.
  file(WRITE ${folder}/written/${file_name} "${planted}")
  configure_file(${folder}/written/${file_name} ${folder}/source/${file_name} COPYONLY)

  # The deliverable's objects but the changed file's, and the changed file.
  get_target_property(deliverable_folder ${deliverable}_objects SOURCE_DIR)
  file(RELATIVE_PATH object ${deliverable_folder} ${original})
  string(REGEX REPLACE "([.+])" "\\\\\\1" object "${object}")
  set(module Planted${name}Module)
  add_library(${module} MODULE
              $<FILTER:$<TARGET_OBJECTS:${deliverable}_objects>,EXCLUDE,/${object}\\.o$>
              ${folder}/source/${file_name})
  target_include_directories(${module} PRIVATE ${original_folder} ${deliverable_folder})
  target_link_libraries(${module} PRIVATE HalvioPlatform)
  # A slip can leave what a warning names (a function no longer called); it builds all the same.
  target_compile_options(${module} PRIVATE -w)
  set_target_properties(${module} PROPERTIES PREFIX "" SUFFIX "" SKIP_BUILD_RPATH ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        LIBRARY_OUTPUT_DIRECTORY ${folder})

  # The package's manifest with the changed binary in place of the deliverable's.
  string(REPLACE "$<TARGET_FILE:${deliverable}>" "$<TARGET_FILE:${module}>" entries
                 "${planted_entries}")
  list(JOIN entries "\n" manifest)
  file(GENERATE OUTPUT ${folder}/manifest.txt CONTENT "${manifest}\n")
  add_custom_command(
    OUTPUT ${folder}/HalvioPro2.deb
    COMMAND ${CMAKE_COMMAND}
            -DLAYOUT=${PROJECT_SOURCE_DIR}/layout -DSTAGE=${folder}/stage
            -DARCHIVE=${folder}/HalvioPro2.deb -DUNPACKED=${folder}/unpacked
            -DMANIFEST=${folder}/manifest.txt -DSTRIP=${CMAKE_STRIP} -DDPKG_DEB=${DPKG_DEB}
            -DVERSION=${PROJECT_VERSION} -DARCHITECTURE=${planted_architecture}
            -P ${PROJECT_SOURCE_DIR}/layout/BuildPackage.cmake
    DEPENDS ${module} halvio_package ${planted_module_files} ${folder}/manifest.txt
            ${PROJECT_SOURCE_DIR}/layout/BuildPackage.cmake
    COMMENT "Building the package with the planted fault ${name}" VERBATIM)
  add_custom_target(Planted${name} ALL DEPENDS ${folder}/HalvioPro2.deb)
  set(HALVIO_PLANTED_FAULTS ${HALVIO_PLANTED_FAULTS} ${name} PARENT_SCOPE)
endfunction()

# Steps: forceMode makes a step four increments wide.
halvio_planted_fault(StepForce HalvioPro2 tweak/StepListeners/BrightnessListener.cpp
  [=[constexpr float kForceSteps = 5.0f;]=]
  [=[constexpr float kForceSteps = 4.0f;]=])

# Timers, and a setting read with the wrong numeric type: "dismissTime" loaded as an integer.
halvio_planted_fault(TimerType HalvioPro2 tweak/Core/SettingsLoader.cpp
  [=[tweakSettings.dismissTime = floatSetting(*values, kDismissTimeKey, defaults.dismissTime);]=]
  [=[tweakSettings.dismissTime = intSetting(*values, kDismissTimeKey, defaults.dismissTime);]=])

# Exclusion: a load no longer takes the listing of the application in front into appDisabled.
halvio_planted_fault(ExclusionLoad HalvioPro2 tweak/Core/SettingsLoader.cpp
  [=[    if (frontAppIdentifier)
        appDisabled = boolSetting(
            *values, (kDisablePrefix + frontAppIdentifier->UTF8String()).c_str(), false);
]=]
  "")

# The lock: a change of the front application while locked is acted on.
halvio_planted_fault(LockedFront HalvioPro2 tweak/Core/FrontApplicationSuspension.cpp
  [=[    if (deviceLocked())
        return;
]=]
  "")

# Notices: the toggle hides the overlay and leaves its alert on screen.
halvio_planted_fault(AlertStays HalvioPro2 tweak/WindowListener/WindowDismissal.cpp
  [=[void Halvio::hideWindow() {
    hideOverlayAndNotice();
}]=]
  [=[void Halvio::hideWindow() {
    if (auto window = Singleton::sharedManager()->cw())
        window->setHidden(true);
    windowVisible = false;
}]=])

# iOS 8: a step stores the level it set in SpringBoard's preferences, not the one it read.
halvio_planted_fault(StoredStep HalvioPro2 tweak/StepListeners/BrightnessListener.cpp
  [=[        writeSpringBoardBacklightLevel(level);]=]
  [=[        writeSpringBoardBacklightLevel(readBacklightLevel());]=])

# The switch: a request for the indeterminate state is taken as off.
halvio_planted_fault(SwitchIndeterminate LumaStep switch/HalvioProSwitch.cpp
  [=[    if (newState != FSSwitchStateOn && newState != FSSwitchStateOff)
        return;
]=]
  "")

# The pane: it redraws its rows when the switch turns the extension on, not off.
halvio_planted_fault(PaneReload HalvioPro2Prefs prefs/HalvioPro2ListController.cpp
  [=[    for (const char* name : {kSwitchOn, kSwitchOff})]=]
  [=[    for (const char* name : {kSwitchOn})]=])

# The pane: the heart button on every release, iOS 11 and later included.
halvio_planted_fault(PaneHeart HalvioPro2Prefs prefs/HalvioPro2ListController.cpp
  [=[    if (kCFCoreFoundationVersionNumber < kCFVersionIOS11)
        makeHeartButton();]=]
  [=[    makeHeartButton();]=])

# The settings controller: it writes "enabled" back while a preference change is taken in.
halvio_planted_fault(ControllerWrite HalvioPro2 tweak/Core/HalvioController.cpp
  [=[    if (prefsChangedFromSettings_)
        return;
]=]
  "")

# Notices: the banner of iOS 8.2 to 8.4 posted to the feed of the other releases.
halvio_planted_fault(BannerFeed HalvioPro2 tweak/WindowListener/WindowPresentation.cpp
  [=[constexpr long kFeedIOS8_2 = 2;]=]
  [=[constexpr long kFeedIOS8_2 = 1;]=])

# The switch: its alternate action names PreferenceOrganizer2's group whether or not its library
# is installed.
halvio_planted_fault(SwitchGroup LumaStep switch/PaneURL.cpp
  [=[        return organizer.showTweaks && organizer.libraryInstalled]=]
  [=[        return organizer.showTweaks]=])
