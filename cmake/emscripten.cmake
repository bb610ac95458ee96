# Building with emscripten (the wasm preset): the libraries as WebAssembly,
# the test programs run under node and the web page (web/).

# WebAssembly's own exceptions: a conversion that runs out of memory ends
# in std::bad_alloc as everywhere else (without exceptions the module
# aborts), and they cost nothing until thrown, where emscripten's
# JavaScript exceptions made a conversion 1.3 to 2 times slower.
add_compile_options(-fwasm-exceptions)
# The memory grows as a conversion needs it, up to a limit, so that a MIDI
# file too large for it ends in "error: out of memory" like anywhere else.
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1024MB)

# Every program starts with a umask that lets it read back what it wrote
# (platform/start_emscripten.cpp).
add_library(emscripten_start OBJECT ${PROJECT_SOURCE_DIR}/platform/start_emscripten.cpp)
link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:emscripten_start>)

# The programs (and the test programs) see the machine's own files through
# node (fixtures, the corpus, temporary folders) and end with their exit
# status; the web page's module (web/) has a file system in memory.
set(nodeprogram $<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:TUNEPACK_WEB_PAGE>>>>)
link_libraries($<${nodeprogram}:-sNODERAWFS=1> $<${nodeprogram}:-sEXIT_RUNTIME=1>)

# The linker runs node on emscripten's optimizer, which needs acorn; Debian
# keeps acorn in its own folder of node modules, which a node installed from
# elsewhere does not search.
find_path(TUNEPACK_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "The folder of node modules that holds acorn, for emscripten's linker")
if(TUNEPACK_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${TUNEPACK_NODE_MODULES})
endif()

# A test that cannot run under node, registered so that the run says so:
# tunepack_skip_under_wasm(NAME "why").
function(tunepack_skip_under_wasm name why)
  add_test(NAME ${name} COMMAND bash -c "echo 'skipped under WebAssembly: ${why}'; exit 77")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
