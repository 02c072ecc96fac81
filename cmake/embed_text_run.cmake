# Writes OUT, a C++ source holding the bytes of IN as a std::string_view named SYMBOL.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
file(WRITE "${OUT}" "#include <string_view>\nnamespace orv {\nstatic const char ${SYMBOL}_bytes[] = {${body} 0};\nextern const std::string_view ${SYMBOL}(${SYMBOL}_bytes, ${bytes});\n}\n")
