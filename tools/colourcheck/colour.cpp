/*
 * Turns 8-bit sRGB colours into numbers whose distance tells how different they look, optionally
 * through simulated colour-deficient sight. The path is linear_from_srgb8, then simulate, then
 * lab_from_linear, and ciede2000 on two results. The order matters, since the simulation matrices
 * and the XYZ matrix both expect linear light, not encoded sRGB. Nothing is kept between calls.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace karakuri::colourcheck {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al. 2009, the matrices for severity 1.0 (linear RGB).
constexpr Matrix kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia = {
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

// Each row of the three simulation matrices sums to 1 within rounding, so greys come out
// unchanged.
Linear apply(const Matrix& m, const Linear& v) {
  Linear out{};
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return out;
}

double lab_f(double t) {
  constexpr double d = 6.0 / 29.0;
  // The straight piece replaces the cube root near black, where its slope grows without bound.
  // Both pieces give 6/29 at the threshold, so there is no jump.
  return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double deg) { return deg * std::numbers::pi / 180.0; }

}  // namespace

const char* vision_name(Vision v) {
  switch (v) {
    case Vision::normal:
      return "normal";
    case Vision::protanopia:
      return "protanopia";
    case Vision::deuteranopia:
      return "deuteranopia";
    case Vision::tritanopia:
      return "tritanopia";
  }
  return "?";
}

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Linear linear_from_srgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {srgb_to_linear(r / 255.0), srgb_to_linear(g / 255.0), srgb_to_linear(b / 255.0)};
}

Linear simulate(Vision v, const Linear& rgb) {
  Linear out = rgb;
  switch (v) {
    case Vision::normal:
      return rgb;
    case Vision::protanopia:
      out = apply(kProtanopia, rgb);
      break;
    case Vision::deuteranopia:
      out = apply(kDeuteranopia, rgb);
      break;
    case Vision::tritanopia:
      out = apply(kTritanopia, rgb);
      break;
  }
  // The matrices can leave the range: under protanopia pure green gives red 1.052583, cut to 1,
  // and pure blue gives red -0.204868, raised to 0.
  for (double& c : out) c = std::clamp(c, 0.0, 1.0);
  return out;
}

Lab lab_from_linear(const Linear& c) {
  // sRGB primaries to XYZ, then L*a*b* against the D65 white.
  double x = 0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2];
  double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
  double z = 0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2];
  // Dividing by the white point first makes full white come out near L 100, a 0, b 0.
  double fx = lab_f(x / 0.95047), fy = lab_f(y / 1.0), fz = lab_f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIEDE2000 as Sharma, Wu and Dalal (2005) write it out, with kL = kC = kH = 1.
double ciede2000(const Lab& p, const Lab& q) {
  double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
  double cbar7 = std::pow((c1 + c2) / 2, 7);
  // Stretches the a axis by nearly half for near-greys, fading to nothing at high chroma; at mean
  // chroma 25 g is about 0.146.
  double g = 0.5 * (1 - std::sqrt(cbar7 / (cbar7 + std::pow(25.0, 7))));
  double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  double dl = q.l - p.l, dc = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  double dhh = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));
  double lbar = (p.l + q.l) / 2, cbar = (cp1 + cp2) / 2;
  // A grey has hue 0 here, so when either colour is grey the sum is simply the other's hue and
  // must not be halved.
  double hbar = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (std::abs(h1 - h2) <= 180)
      hbar = (h1 + h2) / 2;
    else
      hbar = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  double t = 1 - 0.17 * std::cos(radians(hbar - 30)) + 0.24 * std::cos(radians(2 * hbar)) +
             0.32 * std::cos(radians(3 * hbar + 6)) - 0.20 * std::cos(radians(4 * hbar - 63));
  double dtheta = 30 * std::exp(-std::pow((hbar - 275) / 25, 2));
  double cbarp7 = std::pow(cbar, 7);
  double rc = 2 * std::sqrt(cbarp7 / (cbarp7 + std::pow(25.0, 7)));
  double sl = 1 + 0.015 * std::pow(lbar - 50, 2) / std::sqrt(20 + std::pow(lbar - 50, 2));
  double sc = 1 + 0.045 * cbar, sh = 1 + 0.015 * cbar * t;
  // Couples chroma and hue differences, strongest for saturated colours near hue 275, and is
  // almost nil elsewhere.
  double rt = -std::sin(radians(2 * dtheta)) * rc;
  double tl = dl / sl, tc = dc / sc, th = dhh / sh;
  return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

}  // namespace karakuri::colourcheck
