lumo_test(desk_app_test SOURCES desk_app_test.cpp LINK lumo_desk_app)
lumo_test(desktop_test SOURCES desktop_test.cpp LINK lumo_desk_app)
