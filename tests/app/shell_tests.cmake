lumo_test(shell_app_test SOURCES shell_app_test.cpp LINK lumo_shell_app)
