// Placeholder: writes an empty DATA tree until the generator lands.
#include <cstdio>
#include <filesystem>
int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: zept_datagen OUTDIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  return 0;
}
