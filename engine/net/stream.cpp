/*
 * Walks framed value lists with a cursor of part index and position: BeginPart sets it, reads
 * advance it, and writes append to the chosen part.
 */
#include "engine/net/stream.h"

#include <utility>

namespace engine::net {

NetStream::NetStream(std::vector<ValueList> parts) : parts_(std::move(parts)), writing_(false) {}

void NetStream::Write(Value value) {
  if (!writing_) return;
  if (parts_.empty()) parts_.emplace_back();
  parts_[part_].push_back(std::move(value));
}

Value NetStream::ReadValue() {
  const Value* v = Next();
  if (v == nullptr) {
    short_ = true;
    return Value();
  }
  return *v;
}

const Value* NetStream::Next() {
  if (writing_ || part_ >= parts_.size() || pos_ >= parts_[part_].size()) return nullptr;
  return &parts_[part_][pos_++];
}

std::size_t NetStream::remaining() const {
  if (writing_ || part_ >= parts_.size()) return 0;
  return parts_[part_].size() - pos_;
}

void NetStream::BeginPart(std::size_t index) {
  part_ = index;
  pos_ = 0;
  short_ = false;
  // Growing to index + 1 leaves an empty part for a component that writes nothing, so the parts
  // after it keep their indexes.
  if (writing_ && parts_.size() <= index) parts_.resize(index + 1);
}

}  // namespace engine::net
