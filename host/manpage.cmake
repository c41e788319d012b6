# Makes the manual page of the tool with help2man: the tool's --help and --version, then a
# COMMANDS section with the help of every command the tool lists in `pc98gfx help --help`.
#   cmake -DTOOL=path/to/pc98gfx -DHELP2MAN=path/to/help2man -DOUT=pc98gfx.1 -P manpage.cmake
execute_process(COMMAND ${TOOL} help --help OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} help --help failed: ${rc}")
endif()
# The last line names the commands: "  run, demo, header, ...".
string(REGEX MATCH "\n  ([a-z, ]+)\n$" _ "${listing}")
string(REPLACE ", " ";" commands "${CMAKE_MATCH_1}")
if(NOT commands)
  message(FATAL_ERROR "no command list in the output of ${TOOL} help --help")
endif()
set(include "[COMMANDS]\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND ${TOOL} help ${command} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} help ${command} failed: ${rc}")
  endif()
  # As roff: backslashes written as \e, a line that starts with . or ' kept as text.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND include ".SS \"pc98gfx ${command}\"\n.nf\n${text}.fi\n")
endforeach()
string(APPEND include "[SEE ALSO]\n"
  "docs/call-scripts.md in the source tree: the call-script format with examples.\n")
file(WRITE ${OUT}.include "${include}")
execute_process(COMMAND ${HELP2MAN} --no-info --section=1
  "--name=plays call scripts against the PC-9801 display driver"
  --include=${OUT}.include --output=${OUT}.tmp ${TOOL} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${rc}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
