# halvio_module(TARGET NAME name DESTINATION folder SOURCES file... [FILES file...])
#
# A deliverable: a loadable library made from the sources, built against the frameworks alone
# with hidden visibility, and put into the package as DESTINATION/NAME (a device path without
# its leading slash), with each of FILES copied into DESTINATION beside it. layout/ builds the
# package from what the modules declare.
function(halvio_module target)
  cmake_parse_arguments(PARSE_ARGV 1 module "" "NAME;DESTINATION" "SOURCES;FILES")
  if(NOT module_NAME OR NOT module_DESTINATION OR NOT module_SOURCES)
    message(FATAL_ERROR "halvio_module(${target}) needs NAME, DESTINATION and SOURCES")
  endif()
  # Its objects are a library of their own, so that a variant of the deliverable (a fault
  # planted in one of its files for the explorer's tests) compiles only the file it changes.
  add_library(${target}_objects OBJECT ${module_SOURCES})
  target_include_directories(${target}_objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target}_objects PRIVATE HalvioPlatform)
  set_target_properties(${target}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  add_library(${target} MODULE $<TARGET_OBJECTS:${target}_objects>)
  target_link_libraries(${target} PRIVATE HalvioPlatform)
  # The hosts load the platform library themselves, and a deliverable's need of it is met by the
  # copy already loaded, found by its name: no search path of the builder's goes into the
  # package.
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" SKIP_BUILD_RPATH ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY HALVIO_MODULES ${target})
  # The same deliverable with gcov's counters, for the explore build (layout/ packs these as
  # the coverage package), so that halvio explore can see which of its code a session reached.
  if(HALVIO_COVERAGE_PACKAGE)
    add_library(${target}_coverage_objects OBJECT ${module_SOURCES})
    target_include_directories(${target}_coverage_objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target}_coverage_objects PRIVATE HalvioPlatform)
    target_compile_options(${target}_coverage_objects PRIVATE --coverage)
    set_target_properties(${target}_coverage_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
                          VISIBILITY_INLINES_HIDDEN ON)
    add_library(${target}_coverage MODULE $<TARGET_OBJECTS:${target}_coverage_objects>)
    target_link_libraries(${target}_coverage PRIVATE HalvioPlatform --coverage)
    set_target_properties(${target}_coverage PROPERTIES PREFIX "" SUFFIX "" SKIP_BUILD_RPATH ON
                          CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set_property(GLOBAL APPEND PROPERTY HALVIO_COVERAGE_SOURCES
                 "${target}|${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set_property(GLOBAL APPEND PROPERTY HALVIO_PACKAGE_ENTRIES
               "binary|$<TARGET_FILE:${target}>|${module_DESTINATION}/${module_NAME}")
  foreach(file ${module_FILES})
    set_property(GLOBAL APPEND PROPERTY HALVIO_PACKAGE_ENTRIES "file|${file}|${module_DESTINATION}")
    set_property(GLOBAL APPEND PROPERTY HALVIO_PACKAGE_FILES ${file})
  endforeach()
endfunction()
