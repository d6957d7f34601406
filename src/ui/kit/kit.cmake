# The control kit: fields, rules and shared logic of the controls, the type
# scale, icons, pictures and the image cache (control_kit/), the widgets the
# screens are built from (material/), the application theme and the named
# text styles, and the kit's pictures (assets/).
lumo_library(lumo_kit WIDGETS
  SOURCES
    control_kit/text_style.cpp
    control_kit/typography.cpp
    control_kit/assets.cpp
    control_kit/icons.cpp
    control_kit/image_cache.cpp
    control_kit/animation.cpp
    control_kit/hsv_color.cpp
    control_kit/toggle_rules.cpp
    control_kit/menu_rules.cpp
    theme.cpp
    text_styles.cpp
    text_line.cpp
    retire.cpp
    frame_clock.cpp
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
    assets/assets.qrc
  LINK lumo_foundation lumo_platform Qt6::Gui Qt6::Svg Qt6::Network Qt6::Concurrent Qt6::Widgets)
