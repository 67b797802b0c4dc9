// Colour maths for the colour-vision check: sRGB to linear light, the
// colour-vision-deficiency simulations of Machado, Oliveira and Fernandes
// (2009) at severity 1.0, CIE L*a*b* (D65) and the CIEDE2000 difference.
#pragma once

#include <array>
#include <cstdint>

namespace karakuri::colourcheck {

struct Lab {
  double l = 0, a = 0, b = 0;
};

// Linear-light RGB, each channel 0..1.
using Linear = std::array<double, 3>;

// How the simulated eye sees: as most do, or with one kind of cone missing.
enum class Vision { normal, protanopia, deuteranopia, tritanopia };
inline constexpr std::array<Vision, 4> kVisions = {Vision::normal, Vision::protanopia, Vision::deuteranopia,
                                                   Vision::tritanopia};
const char* vision_name(Vision v);

double srgb_to_linear(double channel);  // channel 0..1
Linear linear_from_srgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The simulation, on linear RGB, clamped to 0..1.
Linear simulate(Vision v, const Linear& rgb);
Lab lab_from_linear(const Linear& rgb);
double ciede2000(const Lab& x, const Lab& y);

}  // namespace karakuri::colourcheck
