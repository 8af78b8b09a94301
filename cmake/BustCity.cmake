# Shared settings for the project's own targets.

add_library(bc_warnings INTERFACE)
target_compile_options(bc_warnings INTERFACE -Wall -Wextra -Werror)
# Never -ffast-math: the game relies on IEEE infinities and NaN tests.
target_compile_options(bc_warnings INTERFACE -fno-fast-math)

if(BC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# bc_library(NAME <target> SOURCES ... DEPS ...)
# One library per engine folder; include paths are rooted at the repository.
function(bc_library)
  cmake_parse_arguments(BC "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${BC_NAME} STATIC ${BC_SOURCES})
  target_include_directories(${BC_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${BC_NAME} PUBLIC ${BC_DEPS} PRIVATE bc_warnings)
endfunction()

# bc_test(NAME <target> LABELS ... SOURCES ... DEPS ...)
function(bc_test)
  cmake_parse_arguments(BC "" "NAME" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${BC_NAME} ${BC_SOURCES})
  target_link_libraries(${BC_NAME} PRIVATE ${BC_DEPS} GTest::gtest GTest::gmock GTest::gtest_main bc_warnings)
  gtest_discover_tests(${BC_NAME}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    TEST_LIST ${BC_NAME}_TESTS
    DISCOVERY_TIMEOUT 60)
  # Labels are set after discovery: a list of labels does not survive gtest_discover_tests'
  # PROPERTIES argument.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${BC_NAME}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${BC_NAME}_TESTS)\n  set_tests_properties(\${${BC_NAME}_TESTS} PROPERTIES LABELS \"${BC_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# bc_bench(NAME <target> SOURCES ... DEPS ...)
function(bc_bench)
  cmake_parse_arguments(BC "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${BC_NAME} ${BC_SOURCES})
  target_link_libraries(${BC_NAME} PRIVATE ${BC_DEPS} benchmark::benchmark bc_warnings)
endfunction()
