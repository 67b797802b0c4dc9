// colourcheck TABLE SOURCES RENDERED: runs the colour-vision checks of the
// table (see check.h) on the rendered pictures, prints one line per pair
// compared (the square units that stay apart under each vision) and every
// fault, and exits 1 if any pair merges or any fault was found.
#include <cstdio>

#include "check.h"

int main(int argc, char** argv) {
  using namespace karakuri::colourcheck;
  if (argc != 4) {
    std::fprintf(stderr, "usage: colourcheck TABLE PICTURE_SOURCES RENDERED_PICTURES\n");
    return 2;
  }
  Report report = run_checks(argv[1], Places{argv[2], argv[3]});
  std::printf("%-48s %-40s %9s %9s %9s %9s  (square units with CIEDE2000 >= 10; at least)\n", "check", "pair",
              vision_name(kVisions[0]), "protan", "deutan", "tritan");
  for (const PairResult& p : report.pairs) {
    std::string pair = p.first + " / " + p.second;
    std::printf("%-48s %-40s %9.0f %9.0f %9.0f %9.0f  %.0f%s\n", p.check.c_str(), pair.c_str(), p.area[0], p.area[1],
                p.area[2], p.area[3], p.least, p.apart() ? "" : "  MERGES");
  }
  for (const std::string& f : report.faults) std::printf("fault: %s\n", f.c_str());
  std::printf("%zu pairs compared, %s\n", report.pairs.size(), report.ok() ? "all apart" : "FAILED");
  return report.ok() ? 0 : 1;
}
