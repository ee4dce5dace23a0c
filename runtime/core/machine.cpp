#include "runtime/core/machine.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

namespace tq {
namespace {
// Every setting ever made stays alive, so a reference handed out on another thread never dangles.
std::mutex keepLock;
std::list<MachineFormats>& kept() {
  static std::list<MachineFormats> k{MachineFormats{}};
  return k;
}
std::atomic<const MachineFormats*>& current() {
  static std::atomic<const MachineFormats*> c{&kept().front()};
  return c;
}
}  // namespace

const MachineFormats& machineFormats() { return *current().load(std::memory_order_acquire); }

void setMachineFormats(const MachineFormats& f) {
  std::lock_guard<std::mutex> g(keepLock);
  kept().push_back(f);
  current().store(&kept().back(), std::memory_order_release);
}

}  // namespace tq
