# cmake -DINPUT=<text file> -DOUTPUT=<source> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedText.cmake
# Writes a C++ source whose function returns the file's bytes as one NUL-terminated text, so a text
# kept in the tree (a scenario, a page) is part of the program without a raw string in the code.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${bytes}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){24})" "\\1\n    " chars "${chars}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; edit that file instead.\n"
"namespace ${NAMESPACE} {\n"
"namespace {\n"
"const char text[${size} + 1] = {\n    ${chars}'\\0'};\n"
"} // namespace\n"
"const char* ${FUNCTION}() noexcept { return text; }\n"
"} // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
