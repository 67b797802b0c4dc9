// scenepack: the build step that turns a scene of content/scenes/ and the
// parts it includes into the one built scene file the game reads
// (platform/built_scene.h).
//
//   scenepack CONTENT_DIR SCENE OUT_FILE
//
// The scene is loaded as the game loads it, with every check of the loader
// (objects, references, list lengths, pictures, sounds, handlers), so a
// fault fails the build with the loader's message naming the file and the
// place. The built document is then decoded and loaded once more, so what
// is written is known to load. Status 1 on a fault, 2 on a bad command line.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/components.h"
#include "platform/built_scene.h"
#include "platform/engine.h"
#include "platform/scene_loader.h"
#include "platform/services.h"

namespace {

using namespace karakuri;

int fault(const std::string& message) {
  std::cerr << "scenepack: " << message << "\n";
  return 1;
}

// Parses and checks `doc` as a scene; the loader's message on a fault.
bool check(SceneLoader& loader, const nlohmann::json& doc, std::string& error) {
  if (loader.parse(doc) && loader.resolve()) return true;
  error = loader.error();
  return false;
}

std::size_t count_objects(SceneObject& root) {
  std::size_t n = 0;
  for_each_object(root, [&](SceneObject&) { ++n; });
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: scenepack CONTENT_DIR SCENE OUT_FILE\n";
    return 2;
  }
  const std::string content_dir = argv[1], scene = argv[2], out_path = argv[3];
  register_components_once();
  RecordingServices machine;
  Content content(content_dir);
  if (!content.settings_error().empty()) return fault(content.settings_error());
  Engine engine(std::move(content), machine.services());

  nlohmann::json source;
  std::string error;
  if (!read_scene_document(engine.content(), scene, source, error)) return fault(error);
  SceneLoader loader(engine, engine.content().scene_path(scene));
  loader.keep_parts();
  if (!check(loader, source, error)) return fault(error);
  const std::string bytes = encode_built_scene(loader.resolved(source));

  // What was written must load to the same tree.
  nlohmann::json built;
  if (!decode_built_scene(bytes, out_path, built, error)) return fault(error);
  SceneLoader again(engine, out_path);
  if (!check(again, built, error)) return fault("the built scene does not load: " + error);
  if (count_objects(again.root()) != count_objects(loader.root()))
    return fault(out_path + ": the built scene has other objects than " + engine.content().scene_path(scene));

  // Written whole or not at all, so a failed step leaves no half file.
  std::filesystem::path out(out_path), partial(out_path + ".partial");
  std::error_code ec;
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) return fault("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, out, ec);
  if (ec) return fault("cannot write " + out_path + ": " + ec.message());
  return 0;
}
