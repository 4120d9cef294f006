// The benchmark's floor: inflates every entry of an archive with minizip and throws the
// bytes away, so any extractor on minizip can only add to this time.
#include <cstdio>
#include <vector>

#include "unzip.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inflate-floor ARCHIVE\n");
    return 2;
  }
  unzFile zip = unzOpen64(argv[1]);
  if (!zip) {
    std::fprintf(stderr, "%s: not an archive\n", argv[1]);
    return 1;
  }
  std::vector<char> buffer(16384);
  unsigned long long entries = 0, bytes = 0;
  int status = unzGoToFirstFile(zip);
  for (; status == UNZ_OK; status = unzGoToNextFile(zip), ++entries) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    int got;
    while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
      bytes += static_cast<unsigned>(got);
    // Closing checks the CRC-32, so a damaged entry fails here rather than going unseen.
    if (unzCloseCurrentFile(zip) != UNZ_OK || got < 0) break;
  }
  unzClose(zip);
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    std::fprintf(stderr, "%s: entry %llu unreadable\n", argv[1], entries);
    return 1;
  }
  std::printf("%llu entries, %llu bytes\n", entries, bytes);
  return 0;
}
