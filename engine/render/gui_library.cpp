/*
 * Hands out the process-wide mutex, which is built on first use.
 */
#include "engine/render/gui_library.h"

namespace engine::render {

std::mutex& GuiLibraryLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace engine::render
