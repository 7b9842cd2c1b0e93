# Writes the network file NET as a C++ array into OUT, so that the program carries it on every
# platform and compiler. Run by the build (cmake -P) whenever the file changes.
#   cmake -DNET=nets/zandorth.nnue -DOUT=netdata.cpp -P cmake/embed-net.cmake
file(READ ${NET} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 32 bytes keep the generated source readable by a compiler's diagnostics.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${NET} by cmake/embed-net.cmake; do not edit.\n"
  "#include <cstddef>\n"
  "extern const unsigned char EMBEDDED_NET[];\n"
  "extern const size_t EMBEDDED_NET_SIZE;\n"
  "alignas(64) const unsigned char EMBEDDED_NET[${size} + 1] = {\n${bytes}0};\n"
  "const size_t EMBEDDED_NET_SIZE = ${size};\n")
file(RENAME ${OUT}.tmp ${OUT})
