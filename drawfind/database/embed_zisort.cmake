# Writes the collation table as a C++ byte array (cmake -P, INPUT and OUTPUT set).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(NOT byte_count EQUAL 41804)
  message(FATAL_ERROR "${INPUT} has ${byte_count} bytes, the collation table needs 41804")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from zisort.bin at build time.\n#include \"drawfind/database/collation.h\"\n\nnamespace drawfind {\nconst uint8_t kZisortTable[kRankTableBytes] = {${bytes}};\n}  // namespace drawfind\n")
