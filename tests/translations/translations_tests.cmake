# The English interface: no Chinese text outside a translation call, and a
# translations/lumo_en.ts that has every text of the sources, finished.
lumo_test(cjk_literals_test SOURCES cjk_literals_test.cpp LINK Qt6::Core)
lumo_test(translation_file_test SOURCES translation_file_test.cpp LINK Qt6::Core)
target_compile_definitions(translation_file_test PRIVATE LUMO_LUPDATE="$<TARGET_FILE:Qt6::lupdate>")
