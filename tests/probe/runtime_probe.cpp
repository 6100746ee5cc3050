// A test probe built as the programs are, with the C++ runtime and its
// unwinder linked in and the program's own stand-ins for the C library
// functions they would otherwise need from a newer one: an exception thrown
// through several frames is caught (the unwinder finds every frame's tables)
// and std::random_device gives numbers, both as it comes and through its
// "arc4random" source. The plain one prefers the processor's own instruction
// where there is one and may never reach arc4random; the named source always
// calls it, which here is the program's stand-in, not the C library's.
// Prints one line and exits 0 when all of it works.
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
  const char* arc4random = "repeats";
  unsigned arc4Differ = 0;
  try {
    std::random_device fromArc4random("arc4random");
    const unsigned arc4First = fromArc4random();
    for (int i = 0; i < 7; ++i) arc4Differ += fromArc4random() != arc4First;
    if (arc4Differ > 0) arc4random = "draws";
  } catch (const std::exception&) {
    arc4random = "refused";
  }
  const bool ok = caught == "thrown from below" && differ > 0 && arc4Differ > 0;
  printf("runtime probe: exception %s, random_device %s, arc4random %s\n", caught.empty() ? "lost" : "caught",
         differ > 0 ? "draws" : "repeats", arc4random);
  return ok ? 0 : 1;
}
