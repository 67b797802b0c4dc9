// What the fuzz targets share: a scratch folder in memory where there is
// one, and a headless engine on the game's content.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/components.h"
#include "platform/engine.h"

namespace karakuri::fuzz {

inline std::filesystem::path scratch() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    std::filesystem::path d = base / ("karakuri-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline void write_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace karakuri::fuzz
