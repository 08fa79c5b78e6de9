# Fails when
# - a file under libprs/ or platform/{archive,dc,ftp,net,ui} includes a Qt
#   header or a header of App/ or platform/qt, or a file under App/core
#   includes a Qt header, a widget of App/ui or a Qt backend of platform/qt;
# - a file of a folder of LAYERS includes a header of one of our folders that
#   its arrows do not reach, directly or through other folders (LAYERS: the
#   arrows drawn at the top of CMakeLists.txt, entries "folder target..."
#   joined by '|');
# - a header in a detail/ folder is included from outside the library that
#   holds it, other than by that library's own tests (tests/<library>/).
cmake_minimum_required(VERSION 3.25)

set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")

function(find_bad_includes out pattern)
  set(bad "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${files})
      file(STRINGS ${f} lines REGEX "${pattern}")
      if(lines)
        list(APPEND bad "${f}: ${lines}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${bad}" PARENT_SCOPE)
endfunction()

find_bad_includes(below "${include}(Q[A-Za-z]+|Qt[A-Za-z]*/|App/|platform/qt/|qt/)"
                  libprs platform/archive platform/dc platform/ftp platform/net platform/ui)
find_bad_includes(core "${include}(Q[A-Za-z]+|Qt[A-Za-z]*/|App/ui/|platform/qt/)" App/core)
set(bad ${below} ${core})

# The folder of one of ours that a path names (its first two parts:
# "libprs/mt/records/MtStn.h" is in libprs/mt), or "" for any other path.
function(folder_of out path)
  if(path MATCHES "^((App|libprs|platform|tools)/[A-Za-z0-9_]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The arrows, and the folders each folder reaches through them.
if(NOT LAYERS)
  message(FATAL_ERROR "No arrows given: pass -DLAYERS as tests/layering does")
endif()
string(REPLACE "|" ";" layers "${LAYERS}")
set(folders "")
foreach(entry ${layers})
  string(REPLACE " " ";" entry "${entry}")
  list(POP_FRONT entry folder)
  list(APPEND folders ${folder})
  set(arrows_${folder} ${entry})
endforeach()
foreach(folder ${folders})
  set(reach "")
  set(todo ${arrows_${folder}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND todo ${arrows_${next}})
    endif()
  endwhile()
  set(reach_${folder} ${reach})
endforeach()

set(quoted "${include}\"?([^\">]+)[\">]")
foreach(folder ${folders})
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "${include}")
    foreach(line ${lines})
      if(line MATCHES "${quoted}")
        folder_of(used "${CMAKE_MATCH_1}")
        if(used AND NOT used STREQUAL folder AND NOT used IN_LIST reach_${folder})
          list(APPEND bad "${SOURCE_DIR}/${f}: ${line} (${folder} may not use ${used})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# detail/ headers: included only from their own library and its tests.
foreach(top App libprs platform tools tests bench)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.h
       ${SOURCE_DIR}/${top}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "${include}[^\">]*/detail/")
    foreach(line ${lines})
      if(line MATCHES "${quoted}" AND CMAKE_MATCH_1 MATCHES "^(.*)/detail/")
        set(owner ${CMAKE_MATCH_1})
        string(FIND "${f}" "${owner}/" inside)
        string(FIND "${f}" "tests/${owner}/" test)
        if(NOT inside EQUAL 0 AND NOT test EQUAL 0)
          list(APPEND bad "${SOURCE_DIR}/${f}: ${line} (private to ${owner})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  string(REPLACE ";" "\n" msg "${bad}")
  message(FATAL_ERROR "Includes across the layering:\n${msg}")
endif()
