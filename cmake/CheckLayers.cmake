# The layering rule: which folders of src/ each folder may include from.
# Run by the build before the core library compiles (cmake -P, with
# SOURCE_DIR and STAMP set); an include that reaches upward fails the build
# with the file, the line and the rule it breaks.
#
#   geometry, folders          the bottom: plain arithmetic, POSIX listing
#   scan                       the background count of a tree
#   saved                      saved scans read into and written from its index
#   camera                     the eye and its flights
#   world                      rooms, openings, the room tree, layout: no GL
#   platform                   SDL: the window, and events reported through an interface
#   input                      the keys and the mouse, fed by the platform's reports
#   gl                         GL state and resources
#   image, text                textures and glyphs, through gl
#   desktop                    the desktop session: open, show, trash (GIO)
#   render                     the frame: traversal and painting
#   app                        wires one context through all of them
set(ALLOWED_geometry "")
set(ALLOWED_folders "")
set(ALLOWED_scan folders)
set(ALLOWED_saved folders scan)
set(ALLOWED_camera geometry)
set(ALLOWED_world geometry folders scan)
set(ALLOWED_platform "")
set(ALLOWED_input camera platform)
set(ALLOWED_gl geometry)
set(ALLOWED_image gl platform)
set(ALLOWED_text gl platform)
set(ALLOWED_desktop "")
set(ALLOWED_render geometry folders scan camera world gl text)
set(ALLOWED_app geometry folders scan saved camera world platform input gl image text render desktop)

file(GLOB LAYERS RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
set(FAILURES "")
foreach(layer IN LISTS LAYERS)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${layer})
    continue()
  endif()
  if(NOT DEFINED ALLOWED_${layer})
    string(APPEND FAILURES "src/${layer}/: a folder with no place in the layering rule (cmake/CheckLayers.cmake)\n")
    continue()
  endif()
  file(GLOB_RECURSE FILES ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp)
  foreach(path IN LISTS FILES)
    file(STRINGS ${path} LINES REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS LINES)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" target "${line}")
      if(target STREQUAL layer)
        continue()
      endif()
      list(FIND ALLOWED_${layer} ${target} found)
      if(found EQUAL -1)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
        string(REPLACE ";" " " allowed "${layer};${ALLOWED_${layer}}")
        string(APPEND FAILURES "${rel}: ${line}: src/${layer}/ may include only from: ${allowed}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(FAILURES)
  message(FATAL_ERROR "Layering rule broken:\n${FAILURES}")
endif()
file(WRITE ${STAMP} "layers checked\n")
