# The kit's first layer: fields, rules and shared logic of the controls, the
# type scale, the icon set and the image cache. No widgets here.
lumo_library(lumo_control_kit
  SOURCES
    text_style.cpp
    typography.cpp
    assets.cpp
    icons.cpp
    image_cache.cpp
    animation.cpp
    ../../assets/assets.qrc
  LINK lumo_utils Qt6::Gui Qt6::Svg Qt6::Network Qt6::Concurrent)
