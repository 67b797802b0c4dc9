// A built scene file: what the build (tools/scenepack) makes of a scene file
// and the parts it includes, so the game reads one small file per scene and
// parses no JSON text. The file is the four bytes "KSC1" and then the scene
// document in MessagePack, with every include replaced by the objects of its
// part and the comments left out. The scene loader takes the decoded
// document like any other.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace karakuri {

// The file's bytes for a scene document.
std::string encode_built_scene(const nlohmann::json& doc);
// Decodes the bytes of the built scene file `path` (named in messages).
// Bytes of another kind, damaged or cut short, or nested deeper than any
// scene is, give false and an error naming the file; never a crash.
bool decode_built_scene(std::string_view bytes, const std::string& path, nlohmann::json& doc, std::string& error);

}  // namespace karakuri
