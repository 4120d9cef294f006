// The benchmark's floors: what extracting an archive costs with nothing but the work
// itself. The archive is mapped, its central directory walked here, each folder made and
// each file written with plain write() in 256 KiB blocks; no CRC, no name rules, no times
// or modes. What fills the files depends on the build:
//   FLOOR_LIBDEFLATE  each entry inflated whole with libdeflate, then written
//   FLOOR_ZLIB        each entry inflated with zlib's raw inflate, 256 KiB at a time
//   FLOOR_WRITE       no inflate: the entry's uncompressed size in zero bytes
// usage: floor-KIND ARCHIVE FOLDER
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#if defined(FLOOR_LIBDEFLATE)
#include "libdeflate.h"
#elif defined(FLOOR_ZLIB)
#include <zlib.h>
#elif !defined(FLOOR_WRITE)
#error "define FLOOR_LIBDEFLATE, FLOOR_ZLIB or FLOOR_WRITE"
#endif

namespace {

constexpr size_t kBlock = 256 << 10;

uint32_t Le16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const unsigned char* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s\n", what.c_str());
  std::exit(1);
}

void WriteAll(int fd, const unsigned char* data, size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t put = write(fd, data, size < kBlock ? size : kBlock);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("cannot write " + path);
    data += put;
    size -= static_cast<size_t>(put);
  }
}

struct Entry {
  std::string name;
  uint32_t method, packed, unpacked;
  const unsigned char* data;
};

class Filler {
 public:
#if defined(FLOOR_LIBDEFLATE)
  Filler() : decompressor_(libdeflate_alloc_decompressor()) {}
  ~Filler() { libdeflate_free_decompressor(decompressor_); }
  void Fill(int fd, const Entry& e, const std::string& path) {
    if (e.method == 0) return WriteAll(fd, e.data, e.unpacked, path);
    // Left uninitialised: zeroing the whole output first would be work no extractor does.
    if (e.unpacked > capacity_) {
      capacity_ = e.unpacked;
      output_.reset(new unsigned char[capacity_]);
    }
    if (libdeflate_deflate_decompress(decompressor_, e.data, e.packed, output_.get(), e.unpacked,
                                      nullptr) != LIBDEFLATE_SUCCESS)
      Fail("cannot inflate " + e.name);
    WriteAll(fd, output_.get(), e.unpacked, path);
  }

 private:
  libdeflate_decompressor* decompressor_;
  std::unique_ptr<unsigned char[]> output_;
  size_t capacity_ = 0;
#elif defined(FLOOR_ZLIB)
  Filler() : output_(new unsigned char[kBlock]) {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) Fail("no inflate state");
  }
  ~Filler() { inflateEnd(&stream_); }
  void Fill(int fd, const Entry& e, const std::string& path) {
    if (e.method == 0) return WriteAll(fd, e.data, e.unpacked, path);
    inflateReset(&stream_);
    stream_.next_in = const_cast<unsigned char*>(e.data);
    stream_.avail_in = e.packed;
    int status;
    do {
      stream_.next_out = output_.get();
      stream_.avail_out = kBlock;
      status = inflate(&stream_, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) Fail("cannot inflate " + e.name);
      WriteAll(fd, output_.get(), kBlock - stream_.avail_out, path);
    } while (status != Z_STREAM_END);
  }

 private:
  z_stream stream_{};
  std::unique_ptr<unsigned char[]> output_;
#else
  Filler() : zeros_(new unsigned char[kBlock]()) {}
  void Fill(int fd, const Entry& e, const std::string& path) {
    for (size_t left = e.unpacked; left > 0;) {
      size_t part = left < kBlock ? left : kBlock;
      WriteAll(fd, zeros_.get(), part, path);
      left -= part;
    }
  }

 private:
  std::unique_ptr<unsigned char[]> zeros_;
#endif
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ARCHIVE FOLDER\n", argv[0]);
    return 2;
  }
  int archive = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (archive < 0 || fstat(archive, &st) != 0 || st.st_size < 22) Fail(std::string("cannot read ") + argv[1]);
  size_t size = static_cast<size_t>(st.st_size);
  auto* zip = static_cast<const unsigned char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, archive, 0));
  if (zip == MAP_FAILED) Fail(std::string("cannot map ") + argv[1]);

  const unsigned char* end = zip + size;
  const unsigned char* eocd = end - 22;
  while (eocd > zip && end - eocd < 22 + 65535 && Le32(eocd) != 0x06054b50) --eocd;
  if (Le32(eocd) != 0x06054b50) Fail("no end of central directory");
  uint32_t count = Le16(eocd + 10), offset = Le32(eocd + 16);
  if (count == 0xffff || offset == 0xffffffff) Fail("ZIP64 archives are not walked here");

  std::string root = argv[2];
  mkdir(root.c_str(), 0777);
  root += '/';
  Filler filler;
  const unsigned char* cd = zip + offset;
  for (uint32_t i = 0; i < count; ++i) {
    if (cd + 46 > end || Le32(cd) != 0x02014b50) Fail("damaged central directory");
    Entry e;
    e.method = Le16(cd + 10);
    e.packed = Le32(cd + 20);
    e.unpacked = Le32(cd + 24);
    uint32_t nameSize = Le16(cd + 28);
    e.name.assign(reinterpret_cast<const char*>(cd + 46), nameSize);
    const unsigned char* local = zip + Le32(cd + 42);
    cd += 46 + nameSize + Le16(cd + 30) + Le16(cd + 32);
    if (local + 30 > end) Fail("damaged entry " + e.name);
    e.data = local + 30 + Le16(local + 26) + Le16(local + 28);
    if (e.data + e.packed > end) Fail("damaged entry " + e.name);

    std::string path = root + e.name;
    if (!e.name.empty() && e.name.back() == '/') {
      if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) Fail("cannot make " + path);
      continue;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail("cannot create " + path);
    filler.Fill(fd, e, path);
    close(fd);
  }
  return 0;
}
