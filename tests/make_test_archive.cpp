// Writes an archive that breaks two payload rules at once, for the command-line and build
// checks: an entry with method 12, and no main executable.
#include <cstdio>

#include "tools/zip_writer.h"

int main(int argc, char** argv) {
  namespace zw = quorvex::zipwriter;
  if (argc != 2) return 2;
  zw::Entry odd = zw::File("QuorvexV2.4 Final Edition/odd.bin", "odd", 12);
  std::string bytes = zw::Build({zw::Folder("QuorvexV2.4 Final Edition/"), odd});
  FILE* f = std::fopen(argv[1], "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 1;
}
