# Gesture arbitration (arena, pointer router, recognizers): logic only; the
# widget side is common/widgets/gesture_detector.
lumo_library(lumo_gestures
  SOURCES
    gestures.cpp
  LINK lumo_utils Qt6::Core)
