# Precompiled headers for the project's own targets. Most of a source's
# compile time is spent parsing the standard library (and Qt, for the widget
# code) again; a target of several sources parses them once into its
# precompiled header. Only headers of the toolchain and of Qt are
# precompiled, never the project's own, so a source still builds from its
# own includes alone (tests/layering checks those). zr7_add_test adds gtest
# and a program's PRECOMPILE headers on top.
#
# zr7_precompile_targets(<dir>) walks <dir> and its subdirectories once every
# target exists: each target of ours (it links zr7_warnings) with more than
# three C++ sources gets the standard headers; one that links Qt's widgets
# also gets the widget headers its sources use most.
#
# GCC at -O2 and above warns, through a precompiled header, about inlined
# standard-library code that it keeps quiet about otherwise (a false "out of
# the bounds" in std::string's operator+); as warnings are errors, a folder
# whose code GCC builds at -O2 or more (the normal build's libraries) keeps
# parsing its headers itself. The test code and the sanitizer builds are
# built at -O1 or -O0.

set(ZR7_PCH_STD
  <algorithm> <any> <array> <atomic> <bit> <cassert> <chrono> <cmath> <complex>
  <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <ctime>
  <deque> <exception> <filesystem> <fstream> <functional> <future> <iomanip>
  <istream> <iterator> <limits> <list> <map> <memory> <mutex> <numbers>
  <numeric> <optional> <ostream> <random> <set> <span> <sstream> <stdexcept>
  <string> <string_view> <system_error> <thread> <tuple> <type_traits>
  <unordered_map> <unordered_set> <utility> <variant> <vector>)
set(ZR7_PCH_QT_WIDGETS
  <QApplication> <QButtonGroup> <QCheckBox> <QComboBox> <QDialog>
  <QDialogButtonBox> <QFormLayout> <QGridLayout> <QGroupBox> <QHBoxLayout>
  <QLabel> <QLineEdit> <QPainter> <QPointer> <QPushButton> <QRadioButton>
  <QString> <QTimer> <QVBoxLayout> <QWidget>)

function(zr7_precompile_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
    return()
  endif()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT "zr7_warnings" IN_LIST libs)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 4)
    return()
  endif()
  set(headers ${ZR7_PCH_STD})
  foreach(qt Qt6::Widgets Qt6::Test app_ui platform_qt zr7_test_qt)
    if(qt IN_LIST libs)
      list(APPEND headers ${ZR7_PCH_QT_WIDGETS})
      break()
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(zr7_precompile_targets dir)
  # The folder's optimisation: the last -O of the build type's flags and the
  # folder's own compile options.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  get_property(options DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS)
  string(JOIN " " flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ${options})
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels "${flags}")
  list(POP_BACK levels level)
  string(STRIP "${level}" level)
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND level MATCHES "^-O[23s]|^-Ofast"))
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      zr7_precompile_target(${target})
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zr7_precompile_targets(${subdir})
  endforeach()
endfunction()
