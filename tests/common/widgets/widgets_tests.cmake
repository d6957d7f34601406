lumo_test(size_ex_test SOURCES size_ex_test.cpp LINK lumo_widgets_base)
