# The base every screen stands on: rebuilding trees from providers, the
# toast layer over the root, empty layout boxes.
lumo_library(lumo_widgets_base WIDGETS
  SOURCES
    consumer.cpp
    toast_layer.cpp
    size_ex.cpp
  LINK lumo_utils Qt6::Widgets)
