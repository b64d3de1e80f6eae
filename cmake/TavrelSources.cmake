# SPDX-License-Identifier: GPL-3.0-or-later
# Source collection shared by the main build and the fuzz build.
set(TAVREL_SUBSYSTEMS engine process codefile shell editor search memedit pointerscan platform)

# tavrel_collect_sources(<out-var> core|ui)
#   core: <subsystem>/*.cpp       (never includes Qt)
#   ui:   <subsystem>/ui/*.cpp    (widgets)
function(tavrel_collect_sources out kind)
  set(patterns)
  foreach(sub ${TAVREL_SUBSYSTEMS})
    if(kind STREQUAL "core")
      list(APPEND patterns ${CMAKE_SOURCE_DIR}/${sub}/*.cpp)
    else()
      list(APPEND patterns ${CMAKE_SOURCE_DIR}/${sub}/ui/*.cpp)
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
