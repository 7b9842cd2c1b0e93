# Profile-guided optimisation of the program.
#
# The engine's speed comes from a few hot loops whose branches a compiler cannot weigh on its
# own. So the program is built twice: first with instrumentation, in a build folder of its own
# (BUILD/profile), which then plays the search benchmark; then the real program is compiled with
# what that run counted (which branches are taken, which calls are worth inlining, which code is
# cold). Only the speed changes: the search and its node counts are the same.
#
# Used with GCC for a native Release build. A cross build cannot run its program, and the
# sanitizer builds are for finding faults, not for speed: both are built the ordinary way.
# `-DZANDORTH_PGO=OFF` switches it off (a build in half the time, some 20 % slower).

set(ZANDORTH_PGO_USABLE OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 11
   AND NOT CMAKE_CROSSCOMPILING AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND NOT ZANDORTH_SANITIZE AND NOT ZANDORTH_TSAN)
  set(ZANDORTH_PGO_USABLE ON)
endif()
option(ZANDORTH_PGO "Optimise the program with a profile of its search benchmark (GCC)" ON)
# ZANDORTH_PGO_PHASE (generate) and ZANDORTH_PGO_DATA (where its counts go) are set only in
# the instrumented build that this file starts.

# The counts are files named after each object's path below the build folder, and both builds
# lay out their objects alike, so the counts of one build's object find the other's.
function(zandorth_profile_flags mode data)
  foreach(target zcore zandorth)
    target_compile_options(${target} PRIVATE -fprofile-${mode}=${data}
      -fprofile-prefix-path=${CMAKE_BINARY_DIR} ${ARGN})
  endforeach()
endfunction()

if(ZANDORTH_PGO_PHASE STREQUAL "generate")
  # The training run is one thread, so the counters need no atomic updates.
  zandorth_profile_flags(generate ${ZANDORTH_PGO_DATA} -fprofile-update=single)
  target_link_options(zandorth PRIVATE -fprofile-generate)
elseif(ZANDORTH_PGO AND ZANDORTH_PGO_USABLE)
  include(ExternalProject)
  set(profile_dir ${CMAKE_BINARY_DIR}/profile)
  set(profile_data ${CMAKE_BINARY_DIR}/profile-data)
  set(profile_stamp ${profile_dir}/trained.stamp)
  ExternalProject_Add(zandorth_instrumented
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${profile_dir}
    CMAKE_CACHE_ARGS
      -DCMAKE_BUILD_TYPE:STRING=Release
      -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
      -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
      -DZANDORTH_PORTABLE:BOOL=${ZANDORTH_PORTABLE}
      -DZANDORTH_PGO_PHASE:STRING=generate
      -DZANDORTH_PGO_DATA:PATH=${profile_data}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${profile_dir}/zandorth${CMAKE_EXECUTABLE_SUFFIX}
    INSTALL_COMMAND ""
    STEP_TARGETS build)
  add_custom_command(OUTPUT ${profile_stamp}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${profile_dir}/zandorth${CMAKE_EXECUTABLE_SUFFIX}
      -DDATA=${profile_data} -P ${CMAKE_SOURCE_DIR}/cmake/pgo-train.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${profile_stamp}
    DEPENDS ${profile_dir}/zandorth${CMAKE_EXECUTABLE_SUFFIX} zandorth_instrumented
      ${CMAKE_SOURCE_DIR}/cmake/pgo-train.cmake
    COMMENT "Running the instrumented build's benchmark for the optimisation profile"
    VERBATIM)
  add_custom_target(zandorth_profile DEPENDS ${profile_stamp})
  add_dependencies(zcore zandorth_profile)
  add_dependencies(zandorth zandorth_profile)
  # A new profile recompiles every object that uses it.
  set_source_files_properties(${ZCORE_SOURCES} ${CMAKE_SOURCE_DIR}/src/main.cpp
    PROPERTIES OBJECT_DEPENDS ${profile_stamp})
  zandorth_profile_flags(use ${profile_data} -fprofile-correction)
endif()
