# The engine's unit tests as a Windows program (MinGW-w64, linked statically
# against the GoogleTest that cmake/build-googletest-win32.sh builds from
# Debian's source). They run the portable engine on the Windows C library:
# its number reading (strtod, the from_chars of MinGW's libstdc++), its files
# (fopen, text and binary modes) and its paths. The native build runs them
# under wine (tests/windows/), the 32-bit build where the kernel executes
# 32-bit code, the 64-bit one otherwise. Output: ${ZEPT_STAGE}/tests-windows-<arch>/.
set(ZEPT_GTEST_WINDOWS "/var/cache/zept/googletest-${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH "Static Windows GoogleTest")
if(NOT EXISTS "${ZEPT_GTEST_WINDOWS}/lib/libgtest.a")
  message(FATAL_ERROR "No Windows GoogleTest in ${ZEPT_GTEST_WINDOWS}: run scripts/setup.sh")
endif()

# Unit test files that test the Linux side or Linux programs, not the portable
# engine; none of them can run as a Windows program (patterns as file(GLOB)):
set(ZEPT_UNIT_TESTS_LINUX_ONLY
  # the Linux side's per-frame shading child: fork, vfork, waitpid
  platform_frame_child.cpp
  # glibc's malloc thresholds of the Linux side, counted in page faults (getrusage)
  platform_memory.cpp
  # the Linux side's PATH for the player front end (confstr, readlink, ':' lists)
  platform_path.cpp
  # the Linux player front end: a shell script run with fork, PATH and chmod
  player_*.cpp
  # the recorder (zept_record), a Linux program with a headless EGL side
  record_*.cpp
  # the data generator's mastering (tools/datagen), a tool of the native Linux build
  datagen_*.cpp
  # the web side's rand(), checked against glibc's own, which only a Linux program has
  platform_web_random.cpp
)
file(GLOB ZEPT_UNIT_TESTS_WINDOWS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/*.cpp")
foreach(pattern ${ZEPT_UNIT_TESTS_LINUX_ONLY})
  file(GLOB excluded CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/${pattern}")
  if(excluded)
    list(REMOVE_ITEM ZEPT_UNIT_TESTS_WINDOWS ${excluded})
  endif()
endforeach()

# The engine as the Windows programs build it (the plain variant, zept_win):
# the programs' portable objects and the platform side.
add_library(zept_engine_windows STATIC $<TARGET_OBJECTS:zept_portable_windows> ${ZEPT_PLATFORM_WINDOWS})
target_include_directories(zept_engine_windows PUBLIC src "${ZEPT_FREEGLUT}/include")
target_compile_options(zept_engine_windows PRIVATE ${ZEPT_WARNINGS})
target_compile_definitions(zept_engine_windows PUBLIC FREEGLUT_STATIC ZEPT_DUAL=0 ZEPT_AMD=0)
target_link_libraries(zept_engine_windows PUBLIC "${ZEPT_FREEGLUT}/lib/libfreeglut_static.a"
  opengl32 glu32 winmm gdi32)

add_executable(zept_unit_tests ${ZEPT_UNIT_TESTS_WINDOWS} tests/support/fixtures.cpp)
# tests/windows/include: what the tests take from the C library on Linux and
# Windows has under another name (iconv: the system's code page converter).
target_include_directories(zept_unit_tests PRIVATE tests/support tests/windows/include "${ZEPT_GTEST_WINDOWS}/include")
target_link_libraries(zept_unit_tests PRIVATE zept_engine_windows
  "${ZEPT_GTEST_WINDOWS}/lib/libgmock.a" "${ZEPT_GTEST_WINDOWS}/lib/libgtest_main.a"
  "${ZEPT_GTEST_WINDOWS}/lib/libgtest.a")
target_link_options(zept_unit_tests PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(zept_unit_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${ZEPT_STAGE}/tests-windows-${CMAKE_SYSTEM_PROCESSOR}")
