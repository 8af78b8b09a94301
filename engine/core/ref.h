#pragma once
// Weak handles. Scenes own objects and objects own components; everything else holds a
// Ref<T>: an index and a generation into the device's handle table. A Ref reads as null once
// its target has been destroyed (at the end of the frame of its Destroy), and compares and
// hashes by identity, so it can key pools and collider maps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

// One per device. Slots are reused; a reused slot has a new generation, so old Refs stay null.
class HandleTable {
 public:
  struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 is never a live generation
  };

  Handle Acquire(Object* object);
  void Release(Handle handle);
  Object* Resolve(Handle handle) const {
    if (handle.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[handle.index];
    return s.generation == handle.generation ? s.object : nullptr;
  }
  std::size_t liveCount() const { return live_; }

 private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
    std::uint32_t nextFree = 0;
  };
  std::vector<Slot> slots_;
  std::uint32_t freeHead_ = UINT32_MAX;
  std::size_t live_ = 0;
};

// Base of everything a Ref can point at (game objects and components).
class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The object's name, or "Name (Type)" for a component.
  virtual std::string ToString() const = 0;
  // Destroy was called and takes effect at the end of this frame; lookups skip it already.
  bool pendingDestroy() const { return pendingDestroy_; }
  std::uint64_t instanceId() const { return (std::uint64_t(handle_.generation) << 32) | handle_.index; }

 protected:
  // Registers the object in the current device's handle table.
  Object();

 private:
  template <class T>
  friend class Ref;
  friend class DeviceRuntime;
  HandleTable* table_ = nullptr;
  HandleTable::Handle handle_;
  bool pendingDestroy_ = false;
};

[[noreturn]] void AbortDeadRef(const char* type);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : Ref(static_cast<const T*>(object)) {}  // NOLINT: implicit, as handles are passed around
  // From a pointer to const: a handle names the object whatever access its maker had, so a
  // lookup by identity (a pooled object's template, say) needs no cast. Explicit, since the
  // Ref then gives full access.
  explicit Ref(const T* object) {
    if (object != nullptr) {
      const Object* base = object;
      table_ = base->table_;
      handle_ = base->handle_;
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : table_(other.table_), handle_(other.handle_) {}

  // The target, or null once it is destroyed.
  T* get() const {
    if (table_ == nullptr) return nullptr;
    return static_cast<T*>(table_->Resolve(handle_));
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    if (p == nullptr) AbortDeadRef(typeid(T).name());
    return p;
  }
  T& operator*() const { return *operator->(); }

  // The same target seen as U, or null when it is not one.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  // Identity: two Refs are equal when they were made from the same object (alive or not).
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return table_ == other.table_ && handle_.index == other.handle_.index &&
           handle_.generation == other.handle_.generation;
  }
  // Against null: true when the target is gone (or was never set).
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  std::size_t Hash() const {
    return std::hash<std::uint64_t>{}((std::uint64_t(handle_.generation) << 32) | handle_.index) ^
           std::hash<const void*>{}(table_);
  }

 private:
  template <class U>
  friend class Ref;
  HandleTable* table_ = nullptr;
  HandleTable::Handle handle_;
};

template <class T>
Ref(T*) -> Ref<T>;
template <class T>
Ref(const T*) -> Ref<T>;

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& r) const { return r.Hash(); }
};
