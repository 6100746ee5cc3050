// A test probe built as the programs are, with the C++ runtime and its
// unwinder linked in and the program's own stand-ins for the C library
// functions they would otherwise need from a newer one: an exception thrown
// through several frames is caught (the unwinder finds every frame's tables)
// and std::random_device gives numbers. Prints one line and exits 0 when both work.
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

namespace {
[[gnu::noinline]] int deepest(int depth) {
  if (depth == 0) throw std::runtime_error("thrown from below");
  return deepest(depth - 1) + 1;
}
}  // namespace

int main() {
  std::string caught;
  try {
    deepest(8);
  } catch (const std::exception& e) {
    caught = e.what();
  }
  std::random_device device;
  unsigned differ = 0, first = device();
  for (int i = 0; i < 8; ++i) differ += device() != first;
  const bool ok = caught == "thrown from below" && differ > 0;
  printf("runtime probe: exception %s, random_device %s\n", caught.empty() ? "lost" : "caught",
         differ > 0 ? "draws" : "repeats");
  return ok ? 0 : 1;
}
