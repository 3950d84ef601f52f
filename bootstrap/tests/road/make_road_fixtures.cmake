# Makes the archives that the portable road's tests download, each with the
# real tool: a Java runtime (jlink), the launcher jars (javac, jar), zip
# archives (zip -r) and ".lzma" files (xz --format=lzma). Run at build time
# with cmake -P and:
#   OUT     the folder to fill (made afresh); the content server serves it
#   SOURCE  the folder of this script (java/ holds the recorder's source)
#   JAVAC JAR JLINK XZ ZIP HEAD   the tools
#
# The folder then holds:
#   runtime.lzma            a zip of a runtime (java.base only), LZMA-packed
#   runtime-2.lzma          the same runtime with one more file, "marker-2"
#   runtime-truncated-zip.lzma  the first half of the runtime's zip, packed
#   runtime-truncated.lzma  the first half of runtime.lzma
#   launcher-1.jar(.lzma), launcher-2.jar(.lzma)  the recorder, versions 1, 2
#   launcher-1-truncated.jar.lzma   the first half of launcher-1.jar.lzma
#   native-update.zip       a bundle's Contents: new programs and a runtime
#                           "jre-native", none of them executable
#   native-programs.zip     a bundle's Contents whose programs are scripts
#                           stored with their modes (one set-user-id) and a
#                           link, made with zip -r -y
#   native-folder-over-file.zip  Contents/MacOS/launcher as a folder
#   native-truncated.zip    the first half of native-update.zip

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(work "${OUT}/work")
file(MAKE_DIRECTORY "${work}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
                  WORKING_DIRECTORY "${run_in}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

# `xz --format=lzma` of IN into OUT_FILE.
function(pack in out_file)
  execute_process(COMMAND "${XZ}" --format=lzma -0 -c "${in}"
                  OUTPUT_FILE "${out_file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "xz failed on ${in}")
  endif()
endfunction()

# The first half of IN as OUT_FILE.
function(first_half in out_file)
  file(SIZE "${in}" size)
  math(EXPR half "${size} / 2")
  execute_process(COMMAND "${HEAD}" -c "${half}" "${in}"
                  OUTPUT_FILE "${out_file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "head failed on ${in}")
  endif()
endfunction()

# --- runtime -------------------------------------------------------------------
set(run_in "${work}")
run("${JLINK}" --add-modules java.base --strip-debug --no-header-files
    --no-man-pages --compress=2 --output "${work}/runtime")
set(run_in "${work}/runtime")
run("${ZIP}" -q -r "${work}/runtime.zip" .)
pack("${work}/runtime.zip" "${OUT}/runtime.lzma")
first_half("${work}/runtime.zip" "${work}/runtime-half.zip")
pack("${work}/runtime-half.zip" "${OUT}/runtime-truncated-zip.lzma")
first_half("${OUT}/runtime.lzma" "${OUT}/runtime-truncated.lzma")
file(WRITE "${work}/runtime/marker-2" "2\n")
run("${ZIP}" -q -r "${work}/runtime-2.zip" .)
pack("${work}/runtime-2.zip" "${OUT}/runtime-2.lzma")

# --- launcher jars -------------------------------------------------------------
set(run_in "${work}")
file(GLOB_RECURSE java_sources "${SOURCE}/java/*.java")
run("${JAVAC}" --release 17 -encoding UTF-8 -d "${work}/classes" ${java_sources})
foreach(version 1 2)
  file(MAKE_DIRECTORY "${work}/v${version}")
  file(WRITE "${work}/v${version}/version.txt" "${version}\n")
  run("${JAR}" --create --file "${OUT}/launcher-${version}.jar"
      -C "${work}/classes" . -C "${work}/v${version}" version.txt)
  pack("${OUT}/launcher-${version}.jar" "${OUT}/launcher-${version}.jar.lzma")
endforeach()
first_half("${OUT}/launcher-1.jar.lzma" "${OUT}/launcher-1-truncated.jar.lzma")

# --- native-launcher archives --------------------------------------------------
set(native "${work}/native")
file(WRITE "${native}/Contents/MacOS/bootstrap" "new bootstrap\n")
file(WRITE "${native}/Contents/MacOS/launcher" "new launcher\n")
file(WRITE "${native}/Contents/Frameworks/launcher.framework/launcher"
     "new library\n")
file(WRITE "${native}/Contents/runtime/jre-x64/jre-native/bin/java"
     "#!/bin/sh\n")
file(WRITE "${native}/Contents/runtime/jre-x64/jre-native/lib/jspawnhelper"
     "helper\n")
file(WRITE
     "${native}/Contents/Tessaline Updater.app/Contents/MacOS/Tessaline Updater"
     "new updater\n")
file(CHMOD_RECURSE "${native}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(run_in "${native}")
run("${ZIP}" -q -r "${OUT}/native-update.zip" Contents)
first_half("${OUT}/native-update.zip" "${OUT}/native-truncated.zip")

# Each program writes its name into the file its first argument names.
set(programs "${work}/programs")
foreach(program "MacOS/bootstrap" "MacOS/tool"
        "Tessaline Updater.app/Contents/MacOS/Tessaline Updater")
  get_filename_component(name "${program}" NAME)
  file(WRITE "${programs}/Contents/${program}"
       "#!/bin/sh\necho '${name}' > \"$1\"\n")
  file(CHMOD "${programs}/Contents/${program}" PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endforeach()
file(CHMOD "${programs}/Contents/MacOS/tool" PERMISSIONS SETUID
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(WRITE "${programs}/Contents/MacOS/notes.txt" "not a program\n")
file(CREATE_LINK bootstrap "${programs}/Contents/MacOS/tessaline" SYMBOLIC)
set(run_in "${programs}")
run("${ZIP}" -q -r -y "${OUT}/native-programs.zip" Contents)

set(folder "${work}/folder")
file(WRITE "${folder}/Contents/MacOS/launcher/inside" "a folder now\n")
set(run_in "${folder}")
run("${ZIP}" -q -r "${OUT}/native-folder-over-file.zip" Contents)

file(REMOVE_RECURSE "${work}")
