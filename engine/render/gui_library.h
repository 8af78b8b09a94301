#pragma once
// The GUI library keeps its current context in one process-wide pointer, and its allocations
// count into whichever context is current. Devices stepped on several threads therefore take
// turns at every use of the library (a device's GUI pass, making or dropping a context or a
// font atlas): the one lock the devices of a process share, held only around such uses.

#include <mutex>

namespace engine::render {

std::mutex& GuiLibraryLock();

}  // namespace engine::render
