# Precompiled headers shared across targets.
#
# Most of a translation unit's compile time here is spent parsing the same
# Qt, GoogleTest and standard headers again. A few headers-only targets
# precompile them once per kind of compile (Qt Widgets, Qt Core, neither;
# optimised code or test code), and nk_precompile_all() lets every other
# target reuse the one that matches its flags. Only headers from outside the
# project are precompiled, so editing our own headers rebuilds no more than
# before.
#
# GCC uses a precompiled header only when the flags that shape it match; it
# then falls back to the listed headers as text, which is correct but slow.
# -Winvalid-pch reports such a fallback during the build.

set(NK_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <random> <set>
  <sstream> <string> <string_view> <thread> <unordered_map> <utility>
  <vector>)
set(NK_PCH_QT_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer>
  <QVariant>)
set(NK_PCH_QT_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout>
  <QGroupBox> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget>
  <QMenu> <QPainter> <QPlainTextEdit> <QPushButton> <QRadioButton> <QStyle>
  <QVBoxLayout> <QWidget>)
set(NK_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

set(nk_pch_anchor ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)

# nk_pch_target(name [TEST] [CORE|WIDGETS]): a target that only precompiles.
function(nk_pch_target name)
  cmake_parse_arguments(ARG "TEST;CORE;WIDGETS" "" "" ${ARGN})
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${nk_pch_anchor})
  set(headers ${NK_PCH_STD})
  target_compile_features(${name} PRIVATE cxx_std_20)
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PRIVATE Threads::Threads)
  if(ARG_CORE OR ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Core)
    list(APPEND headers ${NK_PCH_QT_CORE})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  endif()
  if(ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    list(APPEND headers ${NK_PCH_QT_WIDGETS})
  endif()
  if(ARG_TEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O0>)
    list(APPEND headers ${NK_PCH_GTEST})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Every library, program and test below the source tree, in no particular
# order.
function(nk_collect_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    nk_collect_targets(${sub} below)
    list(APPEND here ${below})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()

# Whether ${target} links ${qt_target}, directly or through our libraries.
function(nk_links_to target qt_target out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL qt_target)
      set(found TRUE)
      break()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    if(links)
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        list(APPEND queue ${link})
      endforeach()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(nk_precompile_all)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NK_NO_PCH)
    return()
  endif()
  nk_pch_target(nk_pch_std)
  nk_pch_target(nk_pch_std_test TEST)
  if(NK_WITH_GUI)
    nk_pch_target(nk_pch_core CORE)
    nk_pch_target(nk_pch_core_test TEST CORE)
    nk_pch_target(nk_pch_widgets WIDGETS)
    nk_pch_target(nk_pch_widgets_test TEST WIDGETS)
  endif()

  nk_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^nk_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    set(kind std)
    if(NK_WITH_GUI)
      nk_links_to(${target} Qt6::Widgets widgets)
      nk_links_to(${target} Qt6::Core core)
      if(widgets)
        set(kind widgets)
      elseif(core)
        set(kind core)
      endif()
    endif()
    get_target_property(is_test ${target} NK_TEST)
    if(is_test)
      string(APPEND kind _test)
    endif()
    target_precompile_headers(${target} REUSE_FROM nk_pch_${kind})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endforeach()
endfunction()
