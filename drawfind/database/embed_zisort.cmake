# Writes the collation table as the built-in table of native builds (cmake -P, INPUT and OUTPUT
# set).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(NOT byte_count EQUAL 41804)
  message(FATAL_ERROR "${INPUT} has ${byte_count} bytes, the collation table needs 41804")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from zisort.bin at build time.\n#include \"drawfind/database/collation.h\"\n#include \"drawfind/database/collation_table.h\"\n\nnamespace drawfind {\nnamespace {\nconst uint8_t kTable[kRankTableBytes] = {${bytes}};\n}  // namespace\nconst uint8_t* BuiltInCollationTable() { return kTable; }\n}  // namespace drawfind\n")
