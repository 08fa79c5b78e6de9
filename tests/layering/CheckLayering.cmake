# Fails when a file under libprs/ or platform/{archive,dc,ftp,net,ui} includes a
# Qt header or a header of App/ or platform/qt, or when a file under App/core
# includes a Qt header, a widget of App/ui or a Qt backend of platform/qt.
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

set(include "^[ \t]*#[ \t]*include[ \t]*[<\"]")
find_bad_includes(below "${include}(Q[A-Za-z]+|Qt[A-Za-z]*/|App/|platform/qt/|qt/)"
                  libprs platform/archive platform/dc platform/ftp platform/net platform/ui)
find_bad_includes(core "${include}(Q[A-Za-z]+|Qt[A-Za-z]*/|App/ui/|platform/qt/)" App/core)
set(bad ${below} ${core})
if(bad)
  string(REPLACE ";" "\n" msg "${bad}")
  message(FATAL_ERROR "Qt, widget or App includes below their layer:\n${msg}")
endif()
