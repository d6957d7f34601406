#include "foundation/material_color/hct.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace material_color {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = 3.14159265358979323846;

// sRGB (linear, 0..100) to CIE XYZ under D65, and the CAT16 cone matrix.
constexpr Mat3 kXyzFromLinrgb{{{0.41233895, 0.35762064, 0.18051042},
                               {0.2126, 0.7152, 0.0722},
                               {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kCat16{{{0.401288, 0.650173, -0.051461},
                       {-0.250268, 1.204414, 0.045854},
                       {-0.002079, 0.048952, 0.953127}}};
constexpr Vec3 kWhiteD65{95.047, 100.0, 108.883};
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

Vec3 mul(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 mul(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Mat3 inverse(const Mat3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Mat3 r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

double labF(double t) {
  constexpr double e = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

double sanitizeDegrees(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

double sanitizeRadians(double a) { return std::fmod(a + kPi * 8.0, kPi * 2.0); }

Argb argbFromRgb(int r, int g, int b) {
  return 0xFF000000u | (quint32(r & 255) << 16) | (quint32(g & 255) << 8) | quint32(b & 255);
}

Argb argbFromLinrgb(const Vec3& l) { return argbFromRgb(delinearized(l[0]), delinearized(l[1]), delinearized(l[2])); }

// Matrices that take linear sRGB straight to the cone responses that CAM16
// compresses ("scaled discount"), and back. They depend only on the default
// viewing conditions, so they are made once.
struct SolverMatrices {
  Mat3 scaledDiscountFromLinrgb;
  Mat3 linrgbFromScaledDiscount;
  SolverMatrices() {
    const auto& vc = ViewingConditions::standard();
    Mat3 scale{};
    for (int i = 0; i < 3; ++i) scale[i][i] = vc.rgbD[i] * vc.fl / 100.0;
    scaledDiscountFromLinrgb = mul(scale, mul(kCat16, kXyzFromLinrgb));
    linrgbFromScaledDiscount = inverse(scaledDiscountFromLinrgb);
  }
};

const SolverMatrices& solverMatrices() {
  static const SolverMatrices m;
  return m;
}

// The linear channel values at which an 8-bit sRGB channel changes.
const std::array<double, 255>& criticalPlanes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) {
      const double n = (i + 0.5) / 255.0;
      p[i] = 100.0 * (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4));
    }
    return p;
  }();
  return planes;
}

double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
  const double a = std::abs(adapted);
  const double base = std::max(0.0, 27.13 * a / (400.0 - a));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueOf(const Vec3& linrgb) {
  const Vec3 sd = mul(solverMatrices().scaledDiscountFromLinrgb, linrgb);
  const double rA = chromaticAdaptation(sd[0]);
  const double gA = chromaticAdaptation(sd[1]);
  const double bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th point (of 12) where the plane of luminance y crosses an edge of
// the RGB cube; {-1,-1,-1} when it misses that edge.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double r = (y - coordA * kG - coordB * kB) / kR;
    return isBounded(r) ? Vec3{r, coordA, coordB} : Vec3{-1, -1, -1};
  }
  if (n < 8) {
    const double g = (y - coordB * kR - coordA * kB) / kG;
    return isBounded(g) ? Vec3{coordB, g, coordA} : Vec3{-1, -1, -1};
  }
  const double b = (y - coordA * kR - coordB * kG) / kB;
  return isBounded(b) ? Vec3{coordA, coordB, b} : Vec3{-1, -1, -1};
}

std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  Vec3 left{-1, -1, -1}, right = left;
  double leftHue = 0, rightHue = 0;
  bool initialized = false, uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

Vec3 lerpPoint(const Vec3& s, double t, const Vec3& e) {
  return {s[0] + (e[0] - s[0]) * t, s[1] + (e[1] - s[1]) * t, s[2] + (e[2] - s[2]) * t};
}

double trueDelinearized(double c) {
  const double n = c / 100.0;
  const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
  return d * 255.0;
}

// Narrows the segment on the gamut's surface down to the 8-bit planes around
// the target hue, then takes the middle.
Vec3 bisectToLimit(double y, double targetHue) {
  auto [left, right] = bisectToSegment(y, targetHue);
  double leftHue = hueOf(left);
  const auto& planes = criticalPlanes();
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    if (left[axis] < right[axis]) {
      lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
      rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
    } else {
      lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
      rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
    }
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
      const double coordinate = planes[std::clamp(mPlane, 0, 254)];
      const double t = (coordinate - left[axis]) / (right[axis] - left[axis]);
      const Vec3 mid = lerpPoint(left, t, right);
      const double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

// Newton iteration on CAM16 J for the colour of the wanted hue and chroma
// whose luminance is y; 0 when it leaves the gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  const auto& vc = ViewingConditions::standard();
  double j = std::sqrt(y) * 11.0;
  const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians), hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNorm = j / 100.0;
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNorm);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNorm, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos, b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                      inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = mul(solverMatrices().linrgbFromScaledDiscount, scaled);
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    j = j - (fnj - y) * j / (2.0 * fnj);
  }
  return 0;
}

}  // namespace

double linearized(int rgbComponent) {
  const double n = rgbComponent / 255.0;
  return n <= 0.040449936 ? n / 12.92 * 100.0 : std::pow((n + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent) {
  const double n = rgbComponent / 100.0;
  const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
  return std::clamp(int(std::lround(d * 255.0)), 0, 255);
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(Argb argb) {
  const Vec3 lin{linearized(int((argb >> 16) & 255)), linearized(int((argb >> 8) & 255)), linearized(int(argb & 255))};
  return lstarFromY(mul(kXyzFromLinrgb, lin)[1]);
}

Argb argbFromLstar(double lstar) {
  const int c = delinearized(yFromLstar(lstar));
  return argbFromRgb(c, c, c);
}

const ViewingConditions& ViewingConditions::standard() {
  static const ViewingConditions vc = [] {
    ViewingConditions v{};
    const double adaptingLuminance = 200.0 / kPi * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const Vec3 rgbW = mul(kCat16, kWhiteD65);
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                              : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    for (int i = 0; i < 3; ++i) v.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    v.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    v.n = yFromLstar(backgroundLstar) / kWhiteD65[1];
    v.z = 1.48 + std::sqrt(v.n);
    v.nbb = 0.725 / std::pow(v.n, 0.2);
    v.ncb = v.nbb;
    double rgbA[3];
    for (int i = 0; i < 3; ++i) {
      const double af = std::pow(v.fl * v.rgbD[i] * rgbW[i] / 100.0, 0.42);
      rgbA[i] = 400.0 * af / (af + 27.13);
    }
    v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;
    v.c = c;
    v.nc = f;
    v.flRoot = std::pow(v.fl, 0.25);
    return v;
  }();
  return vc;
}

Cam16 Cam16::fromArgb(Argb argb) {
  const auto& vc = ViewingConditions::standard();
  const Vec3 lin{linearized(int((argb >> 16) & 255)), linearized(int((argb >> 8) & 255)), linearized(int(argb & 255))};
  const Vec3 cone = mul(kCat16, mul(kXyzFromLinrgb, lin));
  double adapted[3];
  for (int i = 0; i < 3; ++i) {
    const double d = vc.rgbD[i] * cone[i];
    const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
    adapted[i] = signum(d) * 400.0 * af / (af + 27.13);
  }
  const double rA = adapted[0], gA = adapted[1], bA = adapted[2];
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
  const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
  const double t = p1 * std::hypot(a, b) / (u + 0.305);
  const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
  Cam16 cam;
  cam.hue = hue;
  cam.j = j;
  cam.chroma = alpha * std::sqrt(j / 100.0);
  return cam;
}

Argb solveToArgb(double hue, double chroma, double lstar) {
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  hue = sanitizeDegrees(hue);
  const double hueRadians = hue / 180.0 * kPi;
  const double y = yFromLstar(lstar);
  if (const Argb exact = findResultByJ(hueRadians, chroma, y); exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

Hct Hct::from(double hue, double chroma, double tone) { return fromArgb(solveToArgb(hue, chroma, tone)); }

Hct Hct::fromArgb(Argb argb) {
  Hct h;
  const Cam16 cam = Cam16::fromArgb(argb);
  h.hue_ = cam.hue;
  h.chroma_ = cam.chroma;
  h.tone_ = lstarFromArgb(argb);
  h.argb_ = argb | 0xFF000000u;
  return h;
}

}  // namespace material_color
