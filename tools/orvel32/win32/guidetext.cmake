# Makes the guide (guide.html, UTF-8) into the plain text that the Windows
# stand-in shows: Windows-1252 (converted by iconv, which fails on a
# character that Windows-1252 lacks), CRLF line breaks, as a C header that
# defines kGuideText.
#   cmake -DGUIDE=guide.html -DOUTPUT=orvel32_guide.h -DICONV=/usr/bin/iconv -P guidetext.cmake
file(READ "${GUIDE}" text)

# HTML's white space: every run of it is one blank.
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
# Headings and paragraphs start a block of their own, list entries a line.
string(REGEX REPLACE " *<(h[1-6]|p|ul)>(<a [^>]*></a>)? *" "\n\n" text "${text}")
string(REGEX REPLACE " *</(h[1-6]|p|ul)> *" "\n" text "${text}")
string(REGEX REPLACE " *<li> *" "\n  • " text "${text}")
string(REGEX REPLACE " *</li> *" "" text "${text}")
# Other tags go, their text stays.
string(REGEX REPLACE "<[^>]*>" "" text "${text}")
string(REPLACE "&middot;" "·" text "${text}")
string(REPLACE "&lt;" "<" text "${text}")
string(REPLACE "&gt;" ">" text "${text}")
string(REPLACE "&amp;" "&" text "${text}")
if(text MATCHES "&[a-z]+;")
    message(FATAL_ERROR "guidetext.cmake: an HTML entity it does not know: ${CMAKE_MATCH_0}")
endif()
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(STRIP "${text}" text)
string(REPLACE "\n" "\r\n" text "${text}")

get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(WRITE "${folder}/orvel32_guide.utf8.txt" "${text}\r\n")
execute_process(
    COMMAND "${ICONV}" -f UTF-8 -t WINDOWS-1252 "${folder}/orvel32_guide.utf8.txt"
    OUTPUT_FILE "${folder}/orvel32_guide.txt"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "guidetext.cmake: the guide does not fit Windows-1252")
endif()

file(READ "${folder}/orvel32_guide.txt" bytes HEX)
# Sixteen bytes a line.
string(REGEX REPLACE "(................................)" "\\1\n    " bytes "${bytes}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Made from guide.html by guidetext.cmake: the guide as Windows-1252 text.\n"
    "#pragma once\n\nstatic const char kGuideText[] = {\n    ${bytes}'\\0'};\n")
