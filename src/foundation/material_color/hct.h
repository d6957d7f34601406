#pragma once

// HCT: hue and chroma of CAM16 with the tone (L*) of CIELAB.
//
// This is the colour space of the Material 3 colour system. A colour is
// described by its CAM16 hue (degrees) and chroma under the default viewing
// conditions (D65 white, 200/pi * Y(L*50)/100 cd/m2 adapting field, a mid-grey
// L* 50 background, average surround) and its CIELAB lightness. Tonal palettes
// keep hue and chroma and vary the tone; `solveToArgb` finds the sRGB colour
// with a given hue and tone whose chroma is as close to the asked one as the
// sRGB gamut allows.
//
// Colours cross this interface as 0xAARRGGBB integers, the form the published
// reference values use. Everything here is pure arithmetic and thread-safe.

#include <QtGlobal>

namespace material_color {

using Argb = quint32;

// sRGB <-> linear (0..100) and CIELAB lightness helpers.
double linearized(int rgbComponent);         // 0..255 -> 0..100
int delinearized(double rgbComponent);       // 0..100 -> 0..255, rounded and clamped
double lstarFromArgb(Argb argb);
double yFromLstar(double lstar);
double lstarFromY(double y);
Argb argbFromLstar(double lstar);

struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
  double rgbD[3];
  static const ViewingConditions& standard();
};

struct Cam16 {
  double hue = 0;     // degrees, 0..360
  double chroma = 0;
  double j = 0;       // lightness
  static Cam16 fromArgb(Argb argb);
};

// Finds the sRGB colour with CAM16 hue `hue`, L* `lstar` and the chroma
// nearest to `chroma` that the gamut holds.
Argb solveToArgb(double hue, double chroma, double lstar);

class Hct {
 public:
  static Hct from(double hue, double chroma, double tone);
  static Hct fromArgb(Argb argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  Argb toArgb() const { return argb_; }

 private:
  double hue_ = 0, chroma_ = 0, tone_ = 0;
  Argb argb_ = 0xFF000000u;
};

}  // namespace material_color
