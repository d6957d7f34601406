# The widget side of the gesture layer.
lumo_library(lumo_gesture_widgets WIDGETS
  SOURCES
    gesture_detector.cpp
  LINK lumo_gestures Qt6::Widgets)
