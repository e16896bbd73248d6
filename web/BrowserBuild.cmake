# The program for the browser, from the same sources, with Emscripten: one
# build folder per variant (objects made for threads use shared memory, the
# others must not), each giving kestonia.js and kestonia.wasm with the images
# packed in.
option(KESTONIA_WEB_THREADS "Share each frame among WebAssembly threads (needs cross-origin isolation)" ON)
option(KESTONIA_WEB_FUNCTION_NAMES "Keep the functions' names, and the kernels apart, for make profile-web" OFF)
set(KESTONIA_WEB_DATA "" CACHE PATH "The generated images to pack into the program")
# One worker per core the browser reports, started with the page: a thread
# the program starts then takes one at once, where a new worker would need
# the page's thread to return to the browser first, and the frame loop waits
# on its threads instead. A thread beyond them fails to start (EAGAIN)
# rather than hanging the page.
set(KESTONIA_WEB_POOL_SIZE "navigator.hardwareConcurrency" CACHE STRING
    "Worker threads started with the page, before the program runs (a number or a JavaScript expression)")
if(NOT IS_DIRECTORY "${KESTONIA_WEB_DATA}")
  message(FATAL_ERROR "KESTONIA_WEB_DATA must name the folder of the generated images")
endif()

set(KESTONIA_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})

# The SSE code compiles to WebAssembly's 128-bit SIMD; -msse2 is the highest
# level it uses.
add_compile_options(-msimd128 -msse2 -fexceptions)
add_link_options(-fexceptions)
if(KESTONIA_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

# CLI11 is header-only: its own folder, not the host's whole include tree,
# whose C library headers would replace Emscripten's.
find_path(KESTONIA_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KESTONIA_CLI11_INCLUDE)
  message(FATAL_ERROR "CLI11's header CLI/CLI.hpp was not found (Debian package libcli11-dev)")
endif()
set(KESTONIA_CLI11_STAGE ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${KESTONIA_CLI11_STAGE})
file(CREATE_LINK ${KESTONIA_CLI11_INCLUDE}/CLI ${KESTONIA_CLI11_STAGE}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${KESTONIA_CLI11_STAGE})

# The benchmark's header-only libraries the same way: nlohmann's JSON and
# xxHash (compiled inline, so nothing to link).
find_path(KESTONIA_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(KESTONIA_XXHASH_INCLUDE xxhash.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KESTONIA_JSON_INCLUDE OR NOT KESTONIA_XXHASH_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp or xxhash.h was not found (Debian packages "
                      "nlohmann-json3-dev, libxxhash-dev)")
endif()
set(KESTONIA_HEADERS_STAGE ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${KESTONIA_HEADERS_STAGE})
file(CREATE_LINK ${KESTONIA_JSON_INCLUDE}/nlohmann ${KESTONIA_HEADERS_STAGE}/nlohmann SYMBOLIC)
file(CREATE_LINK ${KESTONIA_XXHASH_INCLUDE}/xxhash.h ${KESTONIA_HEADERS_STAGE}/xxhash.h SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KESTONIA_HEADERS_STAGE})

# The renderer's pool is plain std::threads: -pthread above gives the
# threaded build WebAssembly threads, and the one-thread build never starts one.
add_library(Threads::Threads INTERFACE IMPORTED)

add_subdirectory(core)
add_subdirectory(kit)
add_subdirectory(material)
add_subdirectory(scene)
add_subdirectory(display)
add_subdirectory(render)
add_subdirectory(app)

add_executable(kestonia app/main.cpp)
target_link_libraries(kestonia PRIVATE kestonia_app)
set_target_properties(kestonia PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
set(KESTONIA_WEB_LINK
  # The page loads the program itself, with the query's options as its
  # arguments, and shows its output.
  -sMODULARIZE=1
  -sEXPORT_NAME=createKestonia
  -sENVIRONMENT=web,worker
  # The page calls main itself and waits for it: main hands the browser
  # its turn every frame, so the return value comes back as a promise.
  -sINVOKE_RUN=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8,lengthBytesUTF8
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=2GB
  -sINITIAL_MEMORY=64MB
  -sDISABLE_EXCEPTION_CATCHING=0
  # The frame loop stays one loop: the key query hands the browser its turn
  # and comes back, and only the calls on that path (asyncify-only.json) are
  # rewritten for it, the console's key() between the window's update and the
  # backend included (the optimiser may inline it or not, as the update
  # grows); were a call on the path left out, the first frame would fail,
  # and every browser test with it.
  -sASYNCIFY=1
  "-sASYNCIFY_ONLY=@${CMAKE_CURRENT_SOURCE_DIR}/web/asyncify-only.json"
  -sASYNCIFY_STACK_SIZE=65536
  "--embed-file=${KESTONIA_WEB_DATA}@/data"
)
if(KESTONIA_WEB_THREADS)
  # Growing memory slows only JavaScript's reads of it, which here are one
  # copy of each frame into the canvas.
  list(APPEND KESTONIA_WEB_LINK -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=${KESTONIA_WEB_POOL_SIZE}
       -sPTHREAD_POOL_SIZE_STRICT=2 -Wno-pthreads-mem-growth
       "--js-library=${CMAKE_CURRENT_SOURCE_DIR}/web/page-thread-waits.js")
  set_property(TARGET kestonia APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_CURRENT_SOURCE_DIR}/web/page-thread-waits.js)
endif()
if(KESTONIA_WEB_FUNCTION_NAMES)
  # The names for the profiler; and a function called from one place only
  # stays a function of its own unless it is small, so that each kernel
  # gets its own line (the optimiser otherwise folds the lane shader into
  # its caller).
  list(APPEND KESTONIA_WEB_LINK --profiling-funcs
       -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=50)
endif()
target_link_options(kestonia PRIVATE ${KESTONIA_WEB_LINK})
set_property(TARGET kestonia APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/asyncify-only.json)
