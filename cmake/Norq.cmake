# One OBJECT library per subsystem; all of them are linked into the one shared
# library libnorq, so every process-wide value exists exactly once.
#
#   norq_subsystem(<name> SOURCES <files...> DEPS <other subsystems...> [LIBS <external...>])
function(norq_subsystem name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_library(norq_${name} OBJECT ${A_SOURCES})
  # libnorq's calls to its own functions go direct, not through the PLT (nothing
  # replaces a libnorq function at load time); data is still shared through the GOT.
  target_compile_options(norq_${name} PRIVATE -fno-semantic-interposition)
  target_include_directories(norq_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS A_DEPS)
    target_link_libraries(norq_${name} PUBLIC norq_${dep})
  endforeach()
  if(A_LIBS)
    target_link_libraries(norq_${name} PUBLIC ${A_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY NORQ_SUBSYSTEMS norq_${name})
endfunction()

# A test executable of one subsystem, linked against libnorq.
#   norq_test(<name> [TSAN] <sources...> [LIBS <libs...>])
# TSAN marks an executable whose tests run threads: its tests carry the CTest label
# "threaded" and are the ones the ThreadSanitizer build (NORQ_TSAN, build/tsan) builds
# and runs; that build leaves every other test executable out of "all".
function(norq_test name)
  cmake_parse_arguments(A "TSAN" "" "LIBS" ${ARGN})
  if(NORQ_TSAN AND NOT A_TSAN)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE norq GTest::gmock_main ${A_LIBS})
    return()
  endif()
  add_executable(${name} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE norq GTest::gmock_main ${A_LIBS})
  # Under the sanitizers, test code is built for build time (most of the build is tests):
  # unoptimised, with line tables only, which still give file and line in reports. The
  # library keeps its own level.
  if(NORQ_SANITIZE OR NORQ_TSAN)
    target_compile_options(${name} PRIVATE -O0 -g1)
  endif()
  if(A_TSAN)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS threaded)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# A libFuzzer target: `source` defines the entry LLVMFuzzerTestOneInput.
#   norq_fuzz(<name> <source> [CORPUS <seed folder>] [LIBS <libs...>])
# With CORPUS (one input per file), the test build makes <name>_tests, which runs the
# entry over every seed and over seeded mutations of them (support/fuzz_corpus_test.cpp),
# so the entry builds and runs everywhere. With NORQ_FUZZ (clang; scripts/fuzz) the
# libFuzzer executable <name> is built too (target norq_fuzz_all builds them all) and
# listed with its seeds in <build>/fuzz_targets.txt.
function(norq_fuzz name source)
  cmake_parse_arguments(A "" "CORPUS" "LIBS" ${ARGN})
  if(A_CORPUS)
    cmake_path(ABSOLUTE_PATH A_CORPUS NORMALIZE)
    norq_test(${name}_tests ${source} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_corpus_test.cpp LIBS ${A_LIBS})
    if(TARGET ${name}_tests)
      target_compile_definitions(${name}_tests PRIVATE NORQ_FUZZ_CORPUS="${A_CORPUS}" NORQ_FUZZ_SUITE=${name})
    endif()
  endif()
  if(NORQ_FUZZ)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE norq ${A_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(NOT TARGET norq_fuzz_all)
      add_custom_target(norq_fuzz_all)
      file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
    endif()
    add_dependencies(norq_fuzz_all ${name})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${CMAKE_CURRENT_BINARY_DIR}/${name} ${A_CORPUS}\n")
  endif()
endfunction()

# A benchmark executable (built with the tests, run by hand).
function(norq_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE norq benchmark::benchmark_main)
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt (subfolders of a subsystem
# add their sources to it with target_sources; test folders make their own executables).
function(norq_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The end of norq_hotfix_module, run once the folder has set the target's output name:
# the signing step, whose signature is a byproduct of the link, and the property
# NORQ_CONTENT_FILES, so packing steps name both files as inputs (a changed signature
# is packed again).
function(norq_finish_module name key)
  get_target_property(output ${name} OUTPUT_NAME)
  if(NOT output)
    set(output ${name})
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${output}${CMAKE_SHARED_MODULE_SUFFIX})
  set(files ${file})
  if(key)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${NORQ_OPENSSL} pkeyutl -sign -inkey ${key} -rawin -in $<TARGET_FILE:${name}> -out $<TARGET_FILE:${name}>.sig
      BYPRODUCTS ${file}.sig
      COMMENT "Signing ${name}"
      VERBATIM)
    list(APPEND files ${file}.sig)
  endif()
  set_target_properties(${name} PROPERTIES NORQ_CONTENT_FILES "${files}")
endfunction()

# A hot-update module: a MODULE target built against norq and loaded at run time from
# its image.
#   norq_hotfix_module(<name> <sources...> [KEY <asset key>] [ID <internal id>] [REMOTE])
# The build signs the linked file with the build's signing key (the demo key pair,
# see src/platform/hotupdate/) into a detached Ed25519 signature <file>.sig beside it,
# and writes a content manifest listing both under the label "GameAsset" (the key
# defaults to "/hotfixproject_dll.bytes", the signature's is the key + ".sig") in a
# bundle <name>.bundle (shipped with the app, or on the content server with REMOTE).
# The target's properties NORQ_CONTENT_MANIFEST and NORQ_MODULE_SIGNATURE name the
# manifest and the signature, NORQ_CONTENT_FILES the files the manifest lists (what a
# packing step depends on); NORQ_MODULE_SIGNED is false when the build has no
# signing key (NORQ_HOTFIX_PUBLIC_KEY set): then the manifest lists no signature and
# the shell refuses the module until it is signed outside the build.
function(norq_hotfix_module name)
  cmake_parse_arguments(A "REMOTE" "KEY;ID" "" ${ARGN})
  if(A_REMOTE)
    set(remote true)
  else()
    set(remote false)
  endif()
  if(NOT A_KEY)
    set(A_KEY "/hotfixproject_dll.bytes")
  endif()
  if(NOT A_ID)
    set(A_ID "Assets/Hotfix/hotfixproject_dll.bytes")
  endif()
  add_library(${name} MODULE ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE norq)
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Beside the linked file under its name, whatever the target's output name.
  set(signature $<TARGET_FILE:${name}>.sig)
  get_property(key GLOBAL PROPERTY NORQ_MODULE_SIGNING_KEY)
  # At the end of the folder, once the target's output name is final.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL norq_finish_module [[${name}]] [[${key}]])")
  if(key)
    set_target_properties(${name} PROPERTIES NORQ_MODULE_SIGNED TRUE)
  else()
    set_target_properties(${name} PROPERTIES NORQ_MODULE_SIGNED FALSE)
  endif()
  set(signature_entry "")
  if(key)
    set(signature_entry ",
        { \"file\": \"$<TARGET_FILE_NAME:${name}>.sig\", \"key\": \"${A_KEY}.sig\", \"id\": \"${A_ID}.sig\", \"labels\": [\"GameAsset\"] }")
  endif()
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${name}.content.json)
  file(GENERATE OUTPUT ${manifest} CONTENT "{ \"bundles\": [
    { \"name\": \"${name}.bundle\", \"remote\": ${remote},
      \"assets\": [
        { \"file\": \"$<TARGET_FILE_NAME:${name}>\", \"key\": \"${A_KEY}\", \"id\": \"${A_ID}\", \"labels\": [\"GameAsset\"] }${signature_entry} ] } ] }
")
  set_target_properties(${name} PROPERTIES NORQ_CONTENT_MANIFEST ${manifest} NORQ_MODULE_SIGNATURE ${signature})
endfunction()
