// Pictures and sounds as handles interned by asset name.
//
// A handle is a pointer to an entry of its registry, so two handles are the
// same picture exactly when they are the same pointer. The controllers compare
// pictures this way ("does this object show entry 3 of that list?").
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace karakuri {

struct PictureAsset {
  std::string name;
  float width = 0;  // natural size in canvas units, 0 when unknown
  float height = 0;
};
struct SoundAsset {
  std::string name;
};

// nullptr means "no picture" / "no sound".
using Picture = const PictureAsset*;
using Sound = const SoundAsset*;

// Two pictures are the same only when both exist and are the same handle;
// "no picture" never equals anything, not even another "no picture".
inline bool same_picture(Picture a, Picture b) { return a != nullptr && a == b; }

template <class Asset>
class AssetRegistry {
 public:
  // Returns the handle for `name`, creating it the first time.
  const Asset* intern(std::string_view name) {
    auto it = by_name_.find(std::string(name));
    if (it != by_name_.end()) return it->second;
    Asset& asset = storage_.emplace_back();
    asset.name = std::string(name);
    by_name_.emplace(asset.name, &asset);
    return &asset;
  }
  const Asset* find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
  }
  Asset* mutable_entry(const Asset* handle) { return const_cast<Asset*>(handle); }
  const std::deque<Asset>& all() const { return storage_; }

 private:
  std::deque<Asset> storage_;  // deque: handles stay valid as it grows
  std::unordered_map<std::string, const Asset*> by_name_;
};

using PictureRegistry = AssetRegistry<PictureAsset>;
using SoundRegistry = AssetRegistry<SoundAsset>;

// An ordered list of pictures from the scene data. Reading past the end is
// not an error: it yields "no picture", so a comparison with it fails.
class ImageList {
 public:
  ImageList() = default;
  explicit ImageList(std::size_t length) : entries_(length, nullptr) {}
  explicit ImageList(std::vector<Picture> entries) : entries_(std::move(entries)) {}

  Picture at(std::size_t index) const { return index < entries_.size() ? entries_[index] : nullptr; }
  Picture operator[](std::size_t index) const { return at(index); }
  std::size_t size() const { return entries_.size(); }
  // Index of the first entry that is `picture`, or -1.
  int index_of(Picture picture) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (same_picture(entries_[i], picture)) return static_cast<int>(i);
    return -1;
  }
  std::vector<Picture>& entries() { return entries_; }
  const std::vector<Picture>& entries() const { return entries_; }

 private:
  std::vector<Picture> entries_;
};

}  // namespace karakuri
