#pragma once
// The state stream one network view exchanges with its copies. Each observed component
// writes and reads its own part; parts are framed, so a component that reads less than was
// written skips the rest of its part, and one that reads more gets default values and sees
// Short() turn true. The next component always starts at its own part.

#include <cstddef>
#include <vector>

#include "engine/core/value.h"

namespace engine::net {

class NetStream {
 public:
  // A writing stream.
  NetStream() = default;
  // A reading stream over received parts.
  explicit NetStream(std::vector<ValueList> parts);

  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }

  // Writing: appends to the current part.
  void Write(Value value);
  template <ValueType T>
  void Write(const T& value) {
    Write(Value(value));
  }
  // Reading: the next value of the current part as T; a default T (and Short()) past the
  // end of the part or on another kind.
  template <ValueType T>
  T Read() {
    T out{};
    const Value* v = Next();
    if (v == nullptr || !v->TryGet(out)) {
      short_ = true;
      return T{};
    }
    return out;
  }
  // The next value as it came, or null past the end of the part.
  Value ReadValue();
  // Both directions: writes `value` or reads into it.
  template <ValueType T>
  void Exchange(T& value) {
    if (writing_) {
      Write(value);
    } else {
      value = Read<T>();
    }
  }
  // True once a read of the current part ran past its end or met another kind.
  bool Short() const { return short_; }
  // Values left unread in the current part.
  std::size_t remaining() const;

  // --- Framing (the client) ---------------------------------------------------------------
  // Starts part `index` (one per observed component, in list order).
  void BeginPart(std::size_t index);
  const std::vector<ValueList>& parts() const { return parts_; }
  std::vector<ValueList> TakeParts() { return std::move(parts_); }

 private:
  const Value* Next();

  std::vector<ValueList> parts_;
  std::size_t part_ = 0;
  std::size_t pos_ = 0;
  bool writing_ = true;
  bool short_ = false;
};

}  // namespace engine::net
