# Checks the include lines of the product's code (launcher/ and bootstrap/):
# no engine header of the stand-ins (GLib/GTK, WebKitGTK, JavaScriptCore,
# curl; minizip in the launcher, whose archives go through the stand-in's zip
# reader), no private folder of a stand-in nor the library they share
# (platform/support), and no include that climbs out of its component with
# "../". Run as: cmake -DROOT=<source dir> -P <this file>.

set(engine_regex
    "^[ \t]*#[ \t]*include[ \t]*[<\"](gtk/|gdk/|gdk-pixbuf/|glib|gio/|gobject/|webkit2/|webkit/|JavaScriptCore/|jsc/|curl/|cairo|pango|libsoup)")
set(minizip_regex
    "^[ \t]*#[ \t]*include[ \t]*[<\"](minizip/|unzip\\.h|zip\\.h|ioapi\\.h)")
set(private_regex
    "^[ \t]*#[ \t]*include[ \t]*[<\"](src|testing|tests|platform_support)/")
set(climbing_regex "^[ \t]*#[ \t]*include[ \t]*[<\"]\\.\\./")

set(faults "")
foreach(component launcher bootstrap)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       ${ROOT}/${component}/*.h ${ROOT}/${component}/*.cc
       ${ROOT}/${component}/*.c)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH shown ${ROOT} ${source})
    foreach(line ${lines})
      set(fault "")
      if(line MATCHES "${engine_regex}")
        set(fault "an engine header, private to platform/")
      elseif(component STREQUAL "launcher" AND line MATCHES "${minizip_regex}")
        set(fault "minizip, which the launcher reaches through the stand-in")
      elseif(line MATCHES "${private_regex}")
        set(fault "a stand-in's private folder or library")
      elseif(line MATCHES "${climbing_regex}")
        set(fault "a climbing include; use the component's include root")
      endif()
      if(fault)
        string(APPEND faults "  ${shown}: ${line}  (${fault})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Climbing includes nowhere else either.
foreach(folder tests bench tools platform)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cc)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "${climbing_regex}")
    file(RELATIVE_PATH shown ${ROOT} ${source})
    foreach(line ${lines})
      string(APPEND faults "  ${shown}: ${line}  (a climbing include)\n")
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layout:\n${faults}")
endif()
message(STATUS "Every include keeps to the layout.")
