# Writes OUT, a C++ file holding every SVG picture of DIR as text, so that
# the program draws its tool bars without files beside it.
# Sorted by name, as the lookup searches them (not by path: "a-b.svg" sorts
# before "a.svg").
file(GLOB paths RELATIVE ${DIR} ${DIR}/*.svg)
set(names "")
foreach(p ${paths})
  get_filename_component(name ${p} NAME_WE)
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(body "// Written by embed_pictures.cmake from src/resources/icons; edit the SVG files.\n")
string(APPEND body "#include \"resources/tool_pictures.h\"\n\nnamespace res::detail {\n\nconst SvgFile kSvgFiles[] = {\n")
set(count 0)
foreach(name ${names})
  file(READ ${DIR}/${name}.svg text)
  string(APPEND body "    {\"${name}\", R\"svg(${text})svg\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND body "};\nconst std::size_t kSvgFileCount = ${count};\n\n} // namespace res::detail\n")
file(WRITE ${OUT}.new "${body}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
