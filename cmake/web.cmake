# Web side (emscripten, ZEPT_TARGET=web): the same engine as WebAssembly,
# drawn with WebGL 2 through the side's own fixed-function layer, as a static
# page in ${ZEPT_STAGE}/web: index.html, zept.js, zept.wasm and zept.data (the
# DATA tree the native build generates, as an emscripten file package). Only
# the program is built here; its tests drive a browser from the native build.
#
#   emcmake cmake -S . -B build/web -G Ninja -DZEPT_TARGET=web -DZEPT_STAGE=...
set(ZEPT_WEB "${ZEPT_STAGE}/web")
set(ZEPT_DATA "${ZEPT_STAGE}/DATA")
if(NOT EXISTS "${ZEPT_DATA}/.complete")
  message(FATAL_ERROR "No generated DATA tree in ${ZEPT_DATA}: build the native side first (scripts/build.sh)")
endif()

file(GLOB ZEPT_PLATFORM_WEB CONFIGURE_DEPENDS src/targets/web/*.cpp)
# The web side keeps the Linux side's rules where they are the same: slash
# paths (backslashes from the script turned), the frame clock in seconds, and
# the mouse look by relative motion. The still mode picks its frame as the
# recorder does.
set(ZEPT_WEB_SHARED
  src/targets/linux/linux_paths.cpp src/targets/linux/linux_frame_clock.cpp src/targets/linux/linux_mouse.cpp
  src/targets/record/record_choice.cpp)

add_executable(zept src/shell/main.cpp ${ZEPT_PORTABLE} ${ZEPT_PLATFORM_WEB} ${ZEPT_WEB_SHARED})
target_include_directories(zept PRIVATE src)
target_compile_options(zept PRIVATE ${ZEPT_WARNINGS} -O2)
# The model store's tables are sized for the slots the show uses (up to 131),
# and the triangle pool's first reservation for the 50,156 triangles it loads
# (the pool keeps itself at most half full, growing by doubling), so that the
# page starts small: a browser's allocator writes every byte it reserves. The
# native programs keep theirs.
target_compile_definitions(zept PRIVATE ZEPT_DUAL=0 ZEPT_MODEL_SLOTS=1024 ZEPT_POOL_TRIANGLES=131072)
target_link_options(zept PRIVATE
  -O2
  # The engine's loading and timeline loops draw their frames themselves; the
  # buffer swap hands each frame to the browser and waits for its next
  # animation frame (Asyncify), so the engine's order stays as it is.
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1GB
  -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']"
  -sFORCE_FILESYSTEM=1 "SHELL:--pre-js ${CMAKE_BINARY_DIR}/zept_data.js")
set_target_properties(zept PROPERTIES
  SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${ZEPT_WEB}"
  LINK_DEPENDS "${CMAKE_BINARY_DIR}/zept_data.js")

# The data package: the DATA tree at /DATA beside the program's folder /bin,
# without the Windows programs' mp3 (the page plays the ogg). Made in the
# page's folder under its own name, so that the loader emscripten writes
# names no folder of the machine that built it.
find_program(ZEPT_FILE_PACKAGER file_packager PATHS "${EMSCRIPTEN_ROOT_PATH}/tools" NO_DEFAULT_PATH REQUIRED)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/zept_data.js" "${ZEPT_WEB}/zept.data"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${ZEPT_WEB}"
  COMMAND "${ZEPT_FILE_PACKAGER}" zept.data "--preload" "${ZEPT_DATA}@/DATA" "--exclude" "*.mp3" "*.complete"
          "--js-output=${CMAKE_BINARY_DIR}/zept_data.js"
  COMMAND ${CMAKE_COMMAND} -DPACKAGE=${ZEPT_WEB}/zept.data -P "${CMAKE_SOURCE_DIR}/cmake/web-manifest.cmake"
  WORKING_DIRECTORY "${ZEPT_WEB}"
  DEPENDS "${ZEPT_DATA}/.complete"
  COMMENT "Packing the DATA tree for the page")
add_custom_target(zept_data_package DEPENDS "${CMAKE_BINARY_DIR}/zept_data.js")
add_dependencies(zept zept_data_package)
# The page itself is the project's own, copied beside the program.
add_custom_command(OUTPUT "${ZEPT_WEB}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/src/targets/web/index.html" "${ZEPT_WEB}/index.html"
  DEPENDS "${CMAKE_SOURCE_DIR}/src/targets/web/index.html")
add_custom_target(zept_page ALL DEPENDS "${ZEPT_WEB}/index.html")
