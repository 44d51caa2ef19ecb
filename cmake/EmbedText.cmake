# Writes a header that holds a text file as a std::string_view, for a text the
# program carries whole (the bridge's page script). Run at build time:
#   cmake -DIN=file -DOUT=header -DNAME=name -DNAMESPACE=ns -P EmbedText.cmake
# The text goes into a raw string literal as it stands; a text that holds the
# literal's end is refused rather than cut. The header is rewritten only when
# its content changes.
foreach(arg IN ITEMS IN OUT NAME NAMESPACE)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "EmbedText.cmake: -D${arg}= is missing")
  endif()
endforeach()
file(READ "${IN}" text)
set(close ")qs_text\"")
string(FIND "${text}" "${close}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "${IN} holds ${close}, which would end its literal")
endif()
cmake_path(GET IN FILENAME from)
file(WRITE "${OUT}.new"
  "// Generated at build time from ${from}.\n"
  "#pragma once\n\n#include <string_view>\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "inline constexpr std::string_view ${NAME} = R\"qs_text(${text})qs_text\";\n\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
