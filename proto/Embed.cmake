# cmake -DIN=file -DOUT=file.cpp -P Embed.cmake: the bytes of IN as the
# body of velto_proto::GameDescriptorSet().
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# CMake's regular expressions have no {n}: sixteen bytes a line, spelt out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp
"// Generated from the game protocol's descriptor set; do not edit.
#include \"proto/GameDescriptorSet.h\"

namespace velto_proto {
namespace {
const uint8_t kSet[${size}] = {
${bytes}
};
}  // namespace

std::span<const uint8_t> GameDescriptorSet() { return {kSet, sizeof kSet}; }

}  // namespace velto_proto
")
file(RENAME ${OUT}.tmp ${OUT})
