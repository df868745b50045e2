# nk_add_gtest(name SOURCES ... LIBS ... [LABEL label] [GUI [OWN_MAIN]])
# Registers a GoogleTest executable with ctest. LABEL fuzz marks it for the
# sanitizer run; GUI runs it on Qt's offscreen platform with the shared
# tests/gui_main.cpp (a QApplication, offscreen also during test discovery),
# unless OWN_MAIN says the sources bring a main of their own.
# Test sources find their data through the NK_TEST_SOURCE_DIR definition.
#
# gtest_discover_tests flattens list-valued properties, so each test gets at
# most one label and one environment entry.
function(nk_add_gtest name)
  cmake_parse_arguments(ARG "GUI;OWN_MAIN" "LABEL" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE NK_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The code under test is optimised in its libraries; the tests' own sources
  # compile in about half the time without optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O0>)
  # Test code takes the precompiled headers made with the same flags.
  set_target_properties(${name} PROPERTIES NK_TEST TRUE)
  # Helpers shared by the tests of several folders (tests/*.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT ARG_GUI)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  elseif(NOT ARG_OWN_MAIN)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui_main.cpp)
  endif()
  # LABELS is accepted for older callers: "fuzz" among them wins.
  set(label "${ARG_LABEL}")
  if(NOT label AND ARG_LABELS)
    list(GET ARG_LABELS 0 label)
    if("fuzz" IN_LIST ARG_LABELS)
      set(label fuzz)
    endif()
  endif()
  set(props "")
  if(ARG_GUI)
    list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  elseif(ARG_ENVIRONMENT)
    list(GET ARG_ENVIRONMENT 0 first_env)
    list(APPEND props ENVIRONMENT "${first_env}")
  endif()
  if(label)
    list(APPEND props LABELS "${label}")
    if(label STREQUAL "fuzz")
      add_dependencies(fuzz_tests ${name})
    endif()
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
