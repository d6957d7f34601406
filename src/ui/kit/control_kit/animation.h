#pragma once

// The app-wide animation length, chosen by the setting "animateSpeed":
// 0 -> 0 ms, 1 -> 100 ms, 2 -> 300 ms, 3 -> 500 ms. Read at each call, so a
// change applies to views built afterwards. Values the settings page never
// stores (outside 0..3) take the nearest end: below 0 none, above 3 500 ms.

#include <chrono>

std::chrono::milliseconds currentDuration();
int currentDurationValue();
int durationForAnimateSpeed(int animateSpeed);

#include <QEasingCurve>

// The standard ease-in curve: a cubic Bezier through (0.42, 0) and (1, 1).
QEasingCurve easeInCurve();
