# Windows side (MinGW-w64): zept_win and zept_3dnow, linked statically against
# the freeglut that cmake/build-freeglut-win32.sh builds from Debian's source.
# The deliverables are 32-bit (toolchain mingw-i686, into bin/). A 64-bit build
# of the same sources (toolchain mingw-x86_64, into bin64/) exists for machines
# whose kernel cannot run 32-bit code, where the tests run it under wine64.
set(ZEPT_FREEGLUT "/var/cache/zept/freeglut-${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH "Static Windows freeglut")
if(NOT EXISTS "${ZEPT_FREEGLUT}/lib/libfreeglut_static.a")
  message(FATAL_ERROR "No Windows freeglut in ${ZEPT_FREEGLUT}: run scripts/setup.sh")
endif()

file(GLOB ZEPT_PLATFORM_WINDOWS CONFIGURE_DEPENDS src/targets/windows/*.cpp)
file(GLOB ZEPT_PLATFORM_GLUT CONFIGURE_DEPENDS src/targets/glut/*.cpp)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(ZEPT_BIN "${ZEPT_STAGE}/bin64")
  set(ZEPT_LARGE_ADDRESS "")
else()
  set(ZEPT_BIN "${ZEPT_STAGE}/bin")
  set(ZEPT_LARGE_ADDRESS -Wl,--large-address-aware)
endif()
# The portable engine and the window side are compiled once per architecture:
# only the platform side differs between the programs (ZEPT_AMD), and the
# unit tests' build links the same objects (cmake/windows-unit-tests.cmake).
add_library(zept_portable_windows OBJECT ${ZEPT_PORTABLE} ${ZEPT_PLATFORM_GLUT})
target_include_directories(zept_portable_windows PUBLIC src "${ZEPT_FREEGLUT}/include")
target_compile_options(zept_portable_windows PRIVATE ${ZEPT_WARNINGS})
target_compile_definitions(zept_portable_windows PUBLIC FREEGLUT_STATIC ZEPT_DUAL=0)

foreach(variant win 3dnow)
  add_executable(zept_${variant} src/shell/main.cpp $<TARGET_OBJECTS:zept_portable_windows> ${ZEPT_PLATFORM_WINDOWS})
  target_include_directories(zept_${variant} PRIVATE src "${ZEPT_FREEGLUT}/include")
  target_compile_options(zept_${variant} PRIVATE ${ZEPT_WARNINGS})
  target_compile_definitions(zept_${variant} PRIVATE FREEGLUT_STATIC ZEPT_DUAL=0)
  target_link_options(zept_${variant} PRIVATE -static -static-libgcc -static-libstdc++
    ${ZEPT_LARGE_ADDRESS})
  target_link_libraries(zept_${variant} PRIVATE "${ZEPT_FREEGLUT}/lib/libfreeglut_static.a"
    opengl32 glu32 winmm gdi32)
  set_target_properties(zept_${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZEPT_BIN}")
endforeach()
target_compile_definitions(zept_3dnow PRIVATE ZEPT_AMD=1)
target_compile_definitions(zept_win PRIVATE ZEPT_AMD=0)

if(ZEPT_TESTS)
  include(cmake/windows-unit-tests.cmake)
endif()
