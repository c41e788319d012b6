# Turns a text file into a C++ source defining one NUL-terminated char array, so that the tool
# carries the file without a second copy in the sources.
#   cmake -DIN=file -DOUT=file.cpp -DNAME=pc98::host::kDemoScript -P embed_text.cmake
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       bytes "${bytes}")
string(REGEX MATCH "^(.*)::([^:]+)$" _ "${NAME}")
set(ns "${CMAKE_MATCH_1}")
set(var "${CMAKE_MATCH_2}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN} by host/embed_text.cmake. Do not edit.\n"
  "namespace ${ns} {\nextern const char ${var}[];\nconst char ${var}[] = {\n${bytes}0};\n}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
