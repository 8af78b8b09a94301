#pragma once
// ScratchPool<T>: vectors lent to a pass and given back, so a steady frame reuses the storage
// of the frames before it. Each lease has a buffer of its own, so a pass run again from inside
// itself (a query from a hit hook, an event handler that lays out) never shares one. A lease
// starts empty and returns its buffer when it goes out of scope, early returns included.
//
//   ScratchPool<Canvas*> canvases_;
//   ScratchPool<Canvas*>::Lease live(canvases_);
//   Collect(*live);

#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class ScratchPool {
 public:
  class Lease {
   public:
    explicit Lease(ScratchPool& pool) : pool_(pool), buffer_(pool.Take()) {}
    ~Lease() { pool_.Give(std::move(buffer_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    std::vector<T>& operator*() const { return *buffer_; }
    std::vector<T>* operator->() const { return buffer_.get(); }

   private:
    ScratchPool& pool_;
    std::unique_ptr<std::vector<T>> buffer_;
  };

 private:
  std::unique_ptr<std::vector<T>> Take() {
    if (free_.empty()) return std::make_unique<std::vector<T>>();
    std::unique_ptr<std::vector<T>> b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void Give(std::unique_ptr<std::vector<T>> b) {
    b->clear();
    free_.push_back(std::move(b));
  }
  std::vector<std::unique_ptr<std::vector<T>>> free_;
};

}  // namespace engine
