// The C++ runtime and its unwinder are linked into the Linux programs, so a
// machine needs no libstdc++ or libgcc_s of a matching version. Built on a
// newer C library, they call two of its functions that older ones lack:
// arc4random (from the C library 2.36 on; std::random_device draws from it)
// and _dl_find_object (2.35; the unwinder finds a frame's tables with it).
// Defined here, in the program, they keep the oldest C library the programs
// run on at 2.34, the one every program built here needs for its start.
// Hidden: they serve the runtime linked in here, never the driver's libraries.
#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/random.h>
#include <unistd.h>

extern "C" [[gnu::visibility("hidden")]] uint32_t arc4random() noexcept {
  uint32_t value = 0;
  ssize_t got;
  while ((got = getrandom(&value, sizeof value, 0)) < 0 && errno == EINTR) {
  }
  if (got == ssize_t(sizeof value)) return value;
  // A kernel without getrandom: the device it replaced.
  const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (device >= 0) {
    if (read(device, &value, sizeof value) != ssize_t(sizeof value)) value = 0;
    close(device);
  }
  return value;
}

namespace {
struct ObjectSearch {
  uintptr_t address;
  dl_find_object* result;
  bool found;
};

// The loaded object one of whose segments holds the address: its extent and
// its unwinding tables (the PT_GNU_EH_FRAME segment), as the C library's own
// lookup reports them.
int findObject(dl_phdr_info* info, size_t, void* data) {
  ObjectSearch& search = *static_cast<ObjectSearch*>(data);
  uintptr_t start = UINTPTR_MAX, end = 0;
  bool holds = false;
  void* tables = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const uintptr_t at = uintptr_t(info->dlpi_addr + segment.p_vaddr);
    if (segment.p_type == PT_LOAD) {
      start = at < start ? at : start;
      end = at + segment.p_memsz > end ? at + segment.p_memsz : end;
      holds = holds || (search.address >= at && search.address < at + segment.p_memsz);
    } else if (segment.p_type == PT_GNU_EH_FRAME) {
      tables = reinterpret_cast<void*>(at);
    }
  }
  if (!holds) return 0;
  *search.result = dl_find_object{};
  search.result->dlfo_map_start = reinterpret_cast<void*>(start);
  search.result->dlfo_map_end = reinterpret_cast<void*>(end);
  search.result->dlfo_eh_frame = tables;
  search.found = true;
  return 1;
}
}  // namespace

extern "C" [[gnu::visibility("hidden")]] int _dl_find_object(void* address, dl_find_object* result) noexcept {
  ObjectSearch search{reinterpret_cast<uintptr_t>(address), result, false};
  dl_iterate_phdr(findObject, &search);
  return search.found ? 0 : -1;
}
