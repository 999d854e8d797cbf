# Turns a binary file into a C++ source that defines it as a byte array, so the library
# carries the data and opens no file at run time. Plain CMake, no other tool.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed_binary.cmake
# Defines, in namespace lpr:
#   extern const unsigned char <SYMBOL>[];   // the file's bytes (plus a trailing NUL)
#   extern const std::size_t <SYMBOL>Size;    // the file's size in bytes
if(NOT INPUT OR NOT OUTPUT OR NOT SYMBOL)
    message(FATAL_ERROR "embed_binary.cmake needs INPUT, OUTPUT and SYMBOL")
endif()

file(SIZE "${INPUT}" size)
file(READ "${INPUT}" hex HEX)
# Every byte becomes a \x escape inside a string literal (compilers read that far faster
# than a list of integer initialisers), 32 bytes to a source line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 32 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\"\n    \"" escaped "${escaped}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by embed_binary.cmake; do not edit.
#include <cstddef>

namespace lpr {

extern const unsigned char ${SYMBOL}[];
extern const std::size_t ${SYMBOL}Size;

alignas(16) const unsigned char ${SYMBOL}[${size} + 1] =
    \"${escaped}\";
const std::size_t ${SYMBOL}Size = ${size};

}  // namespace lpr
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
