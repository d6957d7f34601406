# The kit's look: the widgets screens are built from (second layer over
# kit/control_kit).
lumo_library(lumo_kit WIDGETS
  SOURCES
    material/paint.cpp
    material/text.cpp
    material/container.cpp
    material/image.cpp
    material/card.cpp
    material/button.cpp
    material/progress_bar.cpp
    material/animated.cpp
    material/animate_count.cpp
    material/icon_button.cpp
    material/toggleable.cpp
    material/switch.cpp
    material/radio.cpp
    material/color_wheel.cpp
    material/menu.cpp
    material/app_theme.cpp
  LINK lumo_control_kit lumo_theme lumo_supply_core Qt6::Widgets)
