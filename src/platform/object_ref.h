// The object references a component holds: a field that names another
// scene object (ObjectRef) or a list of them (ObjectRefList).
//
// They read like a plain pointer and a plain vector, but every write goes
// through them and counts in one revision per thread. References are set
// when a scene loads and hardly ever after, so whoever keeps a copy of
// them (a snapshot, a tick memo) can tell that none was written since it
// last looked, with one comparison instead of going through them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace karakuri {

class SceneObject;

// The count of writes to object references on this thread (each engine
// lives on one thread, as the scene objects' counters do).
class ObjectRefRevision {
 public:
  static std::uint64_t now() { return revision_; }

 private:
  friend class ObjectRef;
  friend class ObjectRefList;
  static void bump() { ++revision_; }
  static inline thread_local std::uint64_t revision_ = 0;
};

// A reference to a scene object, or none. A write that changes it counts.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(SceneObject* object) : object_(object) {}  // NOLINT: reads as a pointer
  ObjectRef(const ObjectRef& other) = default;
  ObjectRef& operator=(SceneObject* object) {
    if (object != object_) {
      object_ = object;
      ObjectRefRevision::bump();
    }
    return *this;
  }
  ObjectRef& operator=(const ObjectRef& other) { return *this = other.object_; }

  SceneObject* get() const { return object_; }
  operator SceneObject*() const { return object_; }  // NOLINT: reads as a pointer
  SceneObject* operator->() const { return object_; }
  SceneObject& operator*() const { return *object_; }

 private:
  SceneObject* object_ = nullptr;
};

// The runs of fields a snapshot compares as one block of pointers.
static_assert(sizeof(ObjectRef) == sizeof(SceneObject*));

// A list of references to scene objects. It is read as a vector; it is
// written only whole or an entry at a time, and every write counts.
class ObjectRefList {
 public:
  using const_iterator = std::vector<SceneObject*>::const_iterator;

  ObjectRefList() = default;
  ObjectRefList(std::initializer_list<SceneObject*> objects) : objects_(objects) {}
  ObjectRefList(const ObjectRefList& other) = default;
  ObjectRefList& operator=(const std::vector<SceneObject*>& objects) {
    if (objects != objects_) {
      objects_ = objects;
      ObjectRefRevision::bump();
    }
    return *this;
  }
  ObjectRefList& operator=(const ObjectRefList& other) { return *this = other.objects_; }

  const std::vector<SceneObject*>& items() const { return objects_; }
  std::size_t size() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }
  SceneObject* operator[](std::size_t i) const { return objects_[i]; }
  SceneObject* front() const { return objects_.front(); }
  SceneObject* back() const { return objects_.back(); }
  const_iterator begin() const { return objects_.begin(); }
  const_iterator end() const { return objects_.end(); }

  void set(std::size_t i, SceneObject* object) {
    if (objects_[i] != object) {
      objects_[i] = object;
      ObjectRefRevision::bump();
    }
  }
  void push_back(SceneObject* object) {
    objects_.push_back(object);
    ObjectRefRevision::bump();
  }
  void clear() {
    if (objects_.empty()) return;
    objects_.clear();
    ObjectRefRevision::bump();
  }

 private:
  std::vector<SceneObject*> objects_;
};

}  // namespace karakuri
