lumo_test(material_color_test SOURCES material_color_test.cpp LINK lumo_theme)
lumo_test(theme_test SOURCES theme_test.cpp LINK lumo_theme)
