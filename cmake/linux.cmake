# Native Linux side: zept_linux, zept_dual, the data generator, the tests.
# A 32-bit x86 build (toolchain cmake/linux-i386.cmake) makes only the two
# programs, into bin32/ beside the native ones: the data, the tools and the
# tests come from the native build.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZEPT_PROGRAMS_ONLY ON)
  set(ZEPT_BIN "${ZEPT_STAGE}/bin32")
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
else()
  set(ZEPT_PROGRAMS_ONLY OFF)
  set(ZEPT_BIN "${ZEPT_STAGE}/bin")
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX EGL)
endif()
find_package(PkgConfig REQUIRED)
find_package(X11 REQUIRED)

# The programs bring freeglut, GLEW and GLU with them (Debian's static
# archives, of this build's architecture) and the C++ runtime, so that a
# machine with another distribution, or without those libraries, starts them:
# what stays dynamic is the system's OpenGL through its dispatch library
# (libOpenGL, libGLX, libEGL), its X11 libraries and the C library.
find_library(ZEPT_GLUT_ARCHIVE NAMES libglut.a REQUIRED)
find_library(ZEPT_GLEW_ARCHIVE NAMES libGLEW.a REQUIRED)
find_library(ZEPT_GLU_ARCHIVE NAMES libGLU.a REQUIRED)
add_library(zept_opengl INTERFACE)
target_link_libraries(zept_opengl INTERFACE ${ZEPT_GLEW_ARCHIVE} ${ZEPT_GLU_ARCHIVE} OpenGL::GL OpenGL::GLX X11::X11)
add_library(zept_freeglut INTERFACE)
target_compile_definitions(zept_freeglut INTERFACE FREEGLUT_STATIC)
target_link_libraries(zept_freeglut INTERFACE ${ZEPT_GLUT_ARCHIVE} X11::X11 X11::Xxf86vm X11::Xi zept_opengl m)
# The C++ runtime goes into the programs too (not with the sanitizers, whose
# runtime wants the shared one), with the two C library functions it would
# otherwise take from a newer C library than the programs need
# (runtime_floor.cpp, linked into each program so that it is always used).
function(zept_own_runtime target)
  if(NOT ZEPT_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/targets/linux/runtime_floor.cpp)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

file(GLOB ZEPT_PLATFORM_LINUX CONFIGURE_DEPENDS src/targets/linux/*.cpp)
list(FILTER ZEPT_PLATFORM_LINUX EXCLUDE REGEX ".*/runtime_floor\\.cpp$")
file(GLOB ZEPT_PLATFORM_GLUT CONFIGURE_DEPENDS src/targets/glut/*.cpp)

# The engine as one library per variant; the variant only changes the build
# tag and whether the per-frame shading child process is used.
function(zept_engine name dual)
  add_library(${name} STATIC ${ZEPT_PORTABLE} ${ZEPT_PLATFORM_LINUX})
  target_include_directories(${name} PUBLIC src)
  target_compile_options(${name} PRIVATE ${ZEPT_WARNINGS})
  target_compile_definitions(${name} PUBLIC ZEPT_DUAL=${dual})
  target_link_libraries(${name} PUBLIC zept_opengl)
endfunction()

zept_engine(zept_engine_linux 0)
zept_engine(zept_engine_dual 1)

# The window side (GLUT) apart from the engine, so a headless program can swap it.
add_library(zept_window_glut STATIC ${ZEPT_PLATFORM_GLUT})
target_include_directories(zept_window_glut PUBLIC src)
target_compile_options(zept_window_glut PRIVATE ${ZEPT_WARNINGS})
target_link_libraries(zept_window_glut PUBLIC zept_freeglut)

foreach(variant linux dual)
  add_executable(zept_${variant} src/shell/main.cpp)
  target_compile_options(zept_${variant} PRIVATE ${ZEPT_WARNINGS})
  target_link_libraries(zept_${variant} PRIVATE zept_engine_${variant} zept_window_glut)
  zept_own_runtime(zept_${variant})
  set_target_properties(zept_${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZEPT_BIN}")
endforeach()

# The "xmms" front end goes beside the programs: when no player is installed,
# the Linux programs find this one (they add their own folder to the end of
# PATH). It is a shell script, so the 32-bit programs' folder gets a copy too.
add_custom_command(
  OUTPUT "${ZEPT_BIN}/xmms"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/tools/player/xmms" "${ZEPT_BIN}/xmms"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/player/xmms"
  COMMENT "Staging the player front end")
add_custom_target(zept_player ALL DEPENDS "${ZEPT_BIN}/xmms")

# What the allocator settings of the programs come to in this build's C
# library (a program test runs it, the 32-bit one where the kernel allows).
add_executable(zept_malloc_probe tests/probe/malloc_probe.cpp src/targets/linux/linux_memory.cpp)
target_include_directories(zept_malloc_probe PRIVATE src)
target_compile_options(zept_malloc_probe PRIVATE ${ZEPT_WARNINGS})
zept_own_runtime(zept_malloc_probe)
# Whether the C++ runtime linked into the programs unwinds and draws random
# numbers on this machine's C library (a program test runs it, as above).
add_executable(zept_runtime_probe tests/probe/runtime_probe.cpp)
target_compile_options(zept_runtime_probe PRIVATE ${ZEPT_WARNINGS})
zept_own_runtime(zept_runtime_probe)
set_target_properties(zept_runtime_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZEPT_BIN}")
set_target_properties(zept_malloc_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZEPT_BIN}")
if(ZEPT_PROGRAMS_ONLY)
  return()
endif()

# The one OpenGL context without a display (EGL surfaceless, a pbuffer, set up
# as the programs' window is): the recorder, the OpenGL and data tests and the
# contact sheet all draw on it.
add_library(zept_headless_context STATIC src/targets/headless/headless_context.cpp)
target_include_directories(zept_headless_context PUBLIC src)
target_compile_options(zept_headless_context PRIVATE ${ZEPT_WARNINGS})
target_link_libraries(zept_headless_context PUBLIC zept_opengl OpenGL::EGL)

# The data generator writes the whole DATA tree; its output is never committed.
# Its mastering of the sound track (loudness, true peak, limiter) is a library
# of its own, which the unit tests link without the generator.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
add_library(zept_datagen_master STATIC tools/datagen/master.cpp)
target_include_directories(zept_datagen_master PUBLIC tools/datagen)
target_compile_options(zept_datagen_master PRIVATE ${ZEPT_WARNINGS})
file(GLOB ZEPT_DATAGEN CONFIGURE_DEPENDS tools/datagen/*.cpp)
list(FILTER ZEPT_DATAGEN EXCLUDE REGEX ".*/master\\.cpp$")
add_executable(zept_datagen ${ZEPT_DATAGEN})
target_compile_options(zept_datagen PRIVATE ${ZEPT_WARNINGS})
target_link_libraries(zept_datagen PRIVATE zept_datagen_master PkgConfig::VORBISENC mp3lame m)
set_target_properties(zept_datagen PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

add_custom_command(
  OUTPUT "${ZEPT_STAGE}/DATA/.complete"
  COMMAND zept_datagen "${ZEPT_STAGE}/DATA"
  COMMAND ${CMAKE_COMMAND} -E touch "${ZEPT_STAGE}/DATA/.complete"
  DEPENDS zept_datagen
  COMMENT "Generating the DATA tree")
add_custom_target(zept_data ALL DEPENDS "${ZEPT_STAGE}/DATA/.complete")
file(MAKE_DIRECTORY "${ZEPT_STAGE}/INFO" "${ZEPT_BIN}")

if(ZEPT_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
if(ZEPT_FUZZ)
  add_subdirectory(tests/fuzz)
endif()

# zept_record: the same engine with a headless platform side (EGL, a virtual
# clock advancing one frame per composed frame, a frame grabber). Every file of
# src/targets/record belongs to it, its main included; its options and its
# choice of frames (which are drawn, which kept, how a range splits into
# stretches) as a library of its own, which the unit tests link without the
# program.
file(GLOB ZEPT_PLATFORM_RECORD CONFIGURE_DEPENDS src/targets/record/*.cpp)
list(FILTER ZEPT_PLATFORM_RECORD EXCLUDE REGEX ".*/record_(choice|options)\\.cpp$")
file(GLOB ZEPT_LINUX_SIDE CONFIGURE_DEPENDS src/targets/linux/linux_*.cpp)
if(ZEPT_PLATFORM_RECORD)
  add_library(zept_record_choice STATIC src/targets/record/record_choice.cpp src/targets/record/record_options.cpp)
  target_include_directories(zept_record_choice PUBLIC src)
  target_compile_options(zept_record_choice PRIVATE ${ZEPT_WARNINGS})
  add_executable(zept_record ${ZEPT_PORTABLE} ${ZEPT_PLATFORM_RECORD} ${ZEPT_LINUX_SIDE})
  target_include_directories(zept_record PRIVATE src)
  target_compile_options(zept_record PRIVATE ${ZEPT_WARNINGS})
  target_compile_definitions(zept_record PRIVATE ZEPT_DUAL=0)
  target_link_libraries(zept_record PRIVATE zept_record_choice zept_headless_context)
  zept_own_runtime(zept_record)
  set_target_properties(zept_record PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZEPT_BIN}")
endif()

# Contact sheet: every model and picture of a DATA tree and a dozen moments of
# the show in one picture, for a person to judge the data set. The engine does
# the reading and drawing: in process on the headless context the recorder
# draws on, and through zept_record for the moments.
file(GLOB ZEPT_CONTACTSHEET CONFIGURE_DEPENDS tools/contactsheet/*.cpp)
if(ZEPT_CONTACTSHEET AND TARGET zept_record)
  find_package(PNG REQUIRED)
  add_executable(zept_contactsheet ${ZEPT_CONTACTSHEET})
  target_compile_options(zept_contactsheet PRIVATE ${ZEPT_WARNINGS})
  target_compile_definitions(zept_contactsheet PRIVATE ZEPT_RECORDER="$<TARGET_FILE:zept_record>")
  target_link_libraries(zept_contactsheet PRIVATE zept_engine_linux zept_window_glut zept_headless_context PNG::PNG)
  add_dependencies(zept_contactsheet zept_record)
  set_target_properties(zept_contactsheet PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
  if(ZEPT_TESTS)
    add_test(NAME tools.contactsheet
      COMMAND bash "${CMAKE_SOURCE_DIR}/tools/contactsheet/contactsheet_test.sh"
        "$<TARGET_FILE:zept_contactsheet>" "$<TARGET_FILE:zept_record>" "${ZEPT_STAGE}/DATA")
    set_tests_properties(tools.contactsheet PROPERTIES LABELS data TIMEOUT 900)
  endif()
endif()

# The release archive (scripts/release.sh) from this stage. The Windows and
# the 32-bit Linux programs come from their own build folders, which
# scripts/build.sh fills; the script says so when one is missing.
add_custom_target(release
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/release.sh" --stage "${ZEPT_STAGE}" --out "${CMAKE_SOURCE_DIR}/build"
  DEPENDS zept_linux zept_dual zept_data
  USES_TERMINAL
  VERBATIM)
