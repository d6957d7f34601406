# The page router and the root layer router (logic; the widget host that
# shows their pages lives in the widget library router_view).
lumo_library(lumo_router
  SOURCES
    router.cpp
  LINK lumo_utils Qt6::Core)

lumo_library(lumo_router_view WIDGETS
  SOURCES
    router_view.cpp
  LINK lumo_router lumo_theme Qt6::Widgets)
