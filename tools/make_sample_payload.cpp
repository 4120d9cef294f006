// Writes the sample payload archive: the installer's entry table with synthetic contents
// that deflate about as well as the real files. The output is the same on every run.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "payload/archive_reader.h"
#include "text/gbk.h"
#include "tools/sample_payload.h"
#include "tools/zip_writer.h"

namespace {

using namespace quorvex;
namespace zw = quorvex::zipwriter;

// Xorshift generator with fixed arithmetic, so a seed gives the same sequence on every platform.
struct Random {
  uint64_t state;
  // The +1 turns seed 0 into state 1; a zero state would yield zeros forever.
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 16);
  }
};

// Blocks of random bytes (share p) between runs of phrases from a small dictionary, the
// way code and resources alternate with packed data in a program file.
std::string MakeContent(char key, size_t size, double randomShare) {
  // The key alone seeds the generator, so for one key and share a shorter result is a prefix of a
  // longer one.
  Random rng(static_cast<uint64_t>(key));
  std::vector<std::string> phrases(96);
  for (auto& phrase : phrases) {
    size_t length = 3 + rng.Next() % 22;
    for (size_t i = 0; i < length; ++i) phrase.push_back(static_cast<char>(rng.Next() % 90 + 32));
  }
  std::string out;
  out.reserve(size + 256);
  // Scaled to the 16 bits drawn per block: a share of 0.25 gives 16384, and 1.0 gives 65536, which
  // every draw is below.
  const uint32_t threshold = static_cast<uint32_t>(randomShare * 65536.0);
  while (out.size() < size) {
    if ((rng.Next() & 0xFFFF) < threshold) {
      for (int i = 0; i < 256; ++i) out.push_back(static_cast<char>(rng.Next()));
    } else {
      // Phrases are 3 to 24 bytes and go in whole, so a block may run up to 23 bytes past this
      // end.
      size_t end = out.size() + 256;
      while (out.size() < end) out += phrases[rng.Next() % phrases.size()];
    }
  }
  // Cuts off what the last block added beyond the requested size.
  out.resize(size);
  return out;
}

double Ratio(const std::string& data) {
  return static_cast<double>(zw::DeflateRaw(data).size()) / static_cast<double>(data.size());
}

// The random share whose deflated size comes closest to the target ratio.
std::string ContentWithRatio(char key, size_t size, double target) {
  // Bisection, relying on the ratio rising with the random share: if 0.5 deflates below the
  // target, low becomes 0.5 and 0.75 is tried next. Fourteen halvings leave an interval of
  // 1/16384.
  double low = 0.0, high = 1.0;
  // Measuring at most the first 256 KiB keeps the repeated deflating cheap.
  const size_t probe = size < 262144 ? size : 262144;
  for (int step = 0; step < 14; ++step) {
    double mid = (low + high) / 2;
    (Ratio(MakeContent(key, probe, mid)) < target ? low : high) = mid;
  }
  return MakeContent(key, size, (low + high) / 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-payload OUTPUT.zip\n");
    return 2;
  }
  std::map<char, std::string> contents;
  std::vector<zw::Entry> entries;
  for (const sample::SampleEntry& s : sample::kEntries) {
    std::string name = Utf8ToGbk(s.utf8Name);
    uint32_t when = zw::DosDateTime(s.year, s.month, s.day, s.hour, s.minute, s.second);
    zw::Entry e;
    if (s.folder) {
      e = zw::Folder(name, when);
    } else {
      // Entries with the same content key share identical bytes, made with the size and ratio of
      // the first such entry.
      auto found = contents.find(s.content);
      if (found == contents.end())
        found = contents.emplace(s.content, ContentWithRatio(s.content, s.size,
                                                             double(s.typicalCompressed) / s.size))
                    .first;
      e = zw::File(name, found->second, 8, when);
    }
    uint64_t ft = DosDateTimeToFileTime(when);
    e.localExtra = zw::UnicodePathBlock(name, s.utf8Name);
    // Needs localExtra already set: the central record repeats that block after the times.
    e.centralExtra = zw::NtfsTimesBlock(ft, ft, ft) + e.localExtra;
    entries.push_back(std::move(e));
  }
  std::string archive = zw::Build(entries);

  // The loop above pushed one entry per table row, folders included, so the index fits both lists.
  for (size_t i = 0; i < entries.size(); ++i) {
    const sample::SampleEntry& s = sample::kEntries[i];
    if (s.folder) continue;
    double got = static_cast<double>(zw::DeflateRaw(entries[i].data).size());
    // A typical size of 1000 accepts 750 to 1250. Failing here, before the output is opened,
    // leaves an existing file untouched.
    if (std::fabs(got - s.typicalCompressed) > 0.25 * s.typicalCompressed) {
      std::fprintf(stderr, "make-sample-payload: entry %zu deflates to %.0f bytes, too far from %u\n",
                   i, got, s.typicalCompressed);
      return 1;
    }
  }
  FILE* out = std::fopen(argv[1], "wb");
  // Closing flushes buffered bytes, so a failed close counts as a failed write too.
  if (!out || std::fwrite(archive.data(), 1, archive.size(), out) != archive.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "make-sample-payload: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
