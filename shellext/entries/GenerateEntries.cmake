# Makes the file managers' entries of the shell extension from its string table, so that
# they read as the menu command does:
#   cmake -DSTRINGS=<dir> -DHOST=<host path> -DOUT=<dir> [-DHEADER=<EntryNames.h>] -P GenerateEntries.cmake
# Writes into OUT: snapcrest-save.desktop (every file manager's "Open With"), the Nemo
# action snapcrest-save.nemo_action, the Dolphin service menu snapcrest-save-dolphin.desktop
# and the Nautilus script nautilus-script that the host's "integrate" installs per user.
cmake_minimum_required(VERSION 3.25)

function(read_text file out)
  file(STRINGS ${file} lines ENCODING UTF-8 REGEX "^122 ")
  if(NOT lines MATCHES "^122 \"(.*)\"$")
    message(FATAL_ERROR "${file}: no string 122")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

read_text(${STRINGS}/en.strings english)
read_text(${STRINGS}/ru.strings russian)

# The host's path goes into Exec lines and a shell script: one that would need escaping
# there is refused rather than written half-quoted.
if(HOST MATCHES "[\"`$\\\\' %\n]")
  message(FATAL_ERROR "the host path '${HOST}' holds a character the entries cannot carry")
endif()

set(mime "image/bmp;image/x-bmp;image/gif;image/jpeg;image/png;image/tiff;inode/directory;")
set(exec "${HOST} invoke %F")

file(WRITE ${OUT}/snapcrest-save.desktop.tmp
"[Desktop Entry]
Type=Application
Name=${english}
Name[ru]=${russian}
Exec=${exec}
NoDisplay=true
Terminal=false
MimeType=${mime}
")

file(WRITE ${OUT}/snapcrest-save.nemo_action.tmp
"[Nemo Action]
Active=true
Name=${english}
Name[ru]=${russian}
Exec=${exec}
Selection=notnone
Mimetypes=${mime}
Quote=double
")

file(WRITE ${OUT}/snapcrest-save-dolphin.desktop.tmp
"[Desktop Entry]
Type=Service
X-KDE-ServiceTypes=KonqPopupMenu/Plugin
MimeType=${mime}
Actions=saveToSnapcrest;

[Desktop Action saveToSnapcrest]
Name=${english}
Name[ru]=${russian}
Exec=${exec}
")

# Nautilus runs a script in the folder it shows, with the selected names as arguments;
# with nothing selected, that folder is what is meant.
file(WRITE ${OUT}/nautilus-script.tmp
"#!/bin/sh
[ \"$#\" -gt 0 ] || set -- .
exec '${HOST}' invoke \"$@\"
")

set(outputs snapcrest-save.desktop snapcrest-save.nemo_action snapcrest-save-dolphin.desktop nautilus-script)
if(HEADER)
  file(WRITE ${HEADER}.tmp
"// Generated from the shell extension's string table by GenerateEntries.cmake.
#pragma once

#include \"shellext/host/ShellExtHost.h\"

namespace hearthhost
{
// The first is the English one, for every language not listed.
inline constexpr EntryName kEntryNames[] = {{1033, L\"${english}\"}, {1049, L\"${russian}\"}};
} // namespace hearthhost
")
  file(COPY_FILE ${HEADER}.tmp ${HEADER} ONLY_IF_DIFFERENT)
  file(REMOVE ${HEADER}.tmp)
endif()
foreach(f ${outputs})
  file(COPY_FILE ${OUT}/${f}.tmp ${OUT}/${f} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT}/${f}.tmp)
endforeach()
file(CHMOD ${OUT}/nautilus-script PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
