# cmake -DIN=file.lua -DOUT=file.cpp -DNAME=Function -P EmbedLua.cmake: the
# text of IN as the result of std::string_view NAME() (a built-in script).
file(READ ${IN} text)
get_filename_component(source ${IN} NAME)
string(FIND "${text}" ")velto_lua\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the embedding's closing delimiter")
endif()
file(WRITE ${OUT}.tmp
"// Generated from ${source}; do not edit.
#include \"host/script/BuiltinScripts.h\"

#include <string_view>

std::string_view ${NAME}() {
    static constexpr std::string_view text = R\"velto_lua(${text})velto_lua\";
    return text;
}
")
file(RENAME ${OUT}.tmp ${OUT})
