// The archive reader's records, on archives built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "payload/archive_reader.h"
#include "payload/buffered_stream.h"
#include "tests/support/test_disk.h"
#include "tools/zip_writer.h"

namespace quorvex {
namespace {

namespace zw = zipwriter;

TEST(Attributes, FromExternalAttributes) {
  struct Case {
    uint32_t external;
    uint32_t attributes;
  } cases[] = {
      {0x00, 0x81},        {0x10, 0x91},        {0x20, 0xA1},        {0x01, 0x81},
      {0x02, 0x83},        {0x04, 0x85},        {0x27, 0xA7},        {0x81A40000, 0x80},
      {0x41ED0000, 0x90},  {0x81240000, 0x81},  {0x81A40002, 0x82},  {0x10 | 0x20, 0xB1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AttributesFromExternal(c.external), c.attributes) << std::hex << c.external;
}

TEST(Times, DosDateTimeIsTakenAsUtc) {
  auto unix = [](FileTime t) { return static_cast<int64_t>(t / 10000000) - 11644473600LL; };
  EXPECT_EQ(unix(DosDateTimeToFileTime(zw::DosDateTime(2015, 8, 15, 18, 17, 18))), 1439662638);
  EXPECT_EQ(unix(DosDateTimeToFileTime(zw::DosDateTime(2014, 6, 22, 20, 34, 34))), 1403469274);
  EXPECT_EQ(unix(DosDateTimeToFileTime(zw::DosDateTime(1980, 1, 1, 0, 0, 0))), 315532800);
  // Fields out of range are brought into range rather than rolling into the next day.
  EXPECT_EQ(unix(DosDateTimeToFileTime(zw::DosDateTime(2000, 2, 31, 23, 59, 58) | 0x1F)),
            unix(DosDateTimeToFileTime(zw::DosDateTime(2000, 2, 29, 23, 59, 58))) + 1);
  EXPECT_EQ(unix(DosDateTimeToFileTime(0)), unix(DosDateTimeToFileTime(zw::DosDateTime(1980, 1, 1, 0, 0, 0))));
}

TEST(Times, ExtendedTimestampBlocks) {
  auto apply = [](const std::string& extra) {
    ArchiveEntry e;
    e.modificationTime = e.accessTime = e.creationTime = 7;
    ApplyExtendedTimestamps(reinterpret_cast<const unsigned char*>(extra.data()), extra.size(), e);
    return std::vector<FileTime>{e.modificationTime, e.accessTime, e.creationTime};
  };
  const FileTime a = UnixTimeToFileTime(100), b = UnixTimeToFileTime(200),
                 c = UnixTimeToFileTime(300);
  std::string other = zw::NtfsTimesBlock(1, 2, 3);
  EXPECT_EQ(apply(zw::ExtendedTimestampBlock(7, {100, 200, 300})), (std::vector<FileTime>{a, b, c}));
  EXPECT_EQ(apply(other + zw::ExtendedTimestampBlock(1, {100})), (std::vector<FileTime>{a, 7, 7}));
  EXPECT_EQ(apply(zw::ExtendedTimestampBlock(6, {200, 300})), (std::vector<FileTime>{7, b, c}));
  // A time whose bytes lie past the field is not read.
  std::string cut = zw::ExtendedTimestampBlock(3, {100, 200});
  EXPECT_EQ(apply(cut.substr(0, cut.size() - 1)), (std::vector<FileTime>{a, 7, 7}));
  EXPECT_EQ(apply(other), (std::vector<FileTime>{7, 7, 7}));
  EXPECT_EQ(apply(std::string("UT\x01", 3)), (std::vector<FileTime>{7, 7, 7}));
  // A block that claims more data than the field holds ends the walk.
  std::string huge = "\x01\x02\xff\xff" + zw::ExtendedTimestampBlock(1, {100});
  EXPECT_EQ(apply(huge), (std::vector<FileTime>{7, 7, 7}));
}

// The buffer hands out exactly the file's bytes through any mix of small reads, reads
// larger than the buffer and seeks, and a seek inside the buffered bytes stays off the file.
TEST(BufferedStream, ReadsAndSeeksAsTheFileDoes) {
  class MemoryFile final : public ReadStream {
   public:
    MemoryFile(const std::string& data, int& accesses) : data_(data), accesses_(accesses) {}
    size_t Read(void* out, size_t size) override {
      ++accesses_;
      size_t n = position_ < data_.size() ? std::min(size, data_.size() - position_) : 0;
      data_.copy(static_cast<char*>(out), n, position_);
      position_ += n;
      return n;
    }
    bool Seek(int64_t offset, int origin) override {
      ++accesses_;
      int64_t target = origin == 0 ? offset : origin == 1 ? Tell() + offset : static_cast<int64_t>(data_.size()) + offset;
      if (target < 0) return false;
      position_ = static_cast<size_t>(target);
      return true;
    }
    int64_t Tell() override { return static_cast<int64_t>(position_); }

   private:
    const std::string& data_;
    int& accesses_;
    size_t position_ = 0;
  };

  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  int accesses = 0;
  std::unique_ptr<ReadStream> stream = std::make_unique<BufferedStream>(std::make_unique<MemoryFile>(data, accesses));

  // A seek row says whether the seek and the read after it reach the file, by a seek or a
  // read there. The directory's window stays while the local header's is in use.
  struct Op {
    char kind;  // 'r' read, 's' seek
    int64_t value;  // size, or offset
    int origin;
    bool reachesFile;
  } ops[] = {
      {'r', 10, 0, false},     {'s', 4, 0, false},      {'r', 6, 0, false},
      {'s', -2, 1, false},     {'r', 3, 0, false},      {'s', 100000, 0, true},
      {'r', 20, 0, false},     {'s', 8, 0, false},      {'r', 5, 0, false},
      {'s', 100010, 0, false}, {'r', 5, 0, false},      {'s', 150000, 0, false},
      {'r', 100, 0, false},    {'s', 0, 2, true},       {'r', 5, 0, false},
      {'s', 30000, 0, true},   {'r', 20000, 0, false},  {'s', 70000, 0, true},
      {'r', 40000, 0, false},  {'s', 80000, 0, true},   {'r', 10, 0, false},
      {'s', -50, 2, true},     {'r', 100, 0, false},
  };
  int64_t position = 0;
  int accessesBeforeSeek = -1;
  bool seekReaches = false;
  for (const Op& op : ops) {
    SCOPED_TRACE(std::string(1, op.kind) + " " + std::to_string(op.value));
    if (op.kind == 'r') {
      std::string got(static_cast<size_t>(op.value), '\0');
      got.resize(stream->Read(&got[0], got.size()));
      std::string expected = position < static_cast<int64_t>(data.size())
                                 ? data.substr(static_cast<size_t>(position), static_cast<size_t>(op.value))
                                 : std::string();
      EXPECT_EQ(got, expected);
      position += static_cast<int64_t>(expected.size());
      if (accessesBeforeSeek >= 0) {
        EXPECT_EQ(accesses > accessesBeforeSeek, seekReaches);
      }
      accessesBeforeSeek = -1;
    } else {
      accessesBeforeSeek = accesses;
      seekReaches = op.reachesFile;
      ASSERT_TRUE(stream->Seek(op.value, op.origin));
      position = op.origin == 0 ? op.value : op.origin == 1 ? position + op.value
                                                            : static_cast<int64_t>(data.size()) + op.value;
    }
    EXPECT_EQ(stream->Tell(), position);
  }
  EXPECT_FALSE(stream->Seek(-1, 0)) << "a seek before the start fails";
  EXPECT_EQ(stream->Tell(), position) << "and leaves the position where it was";
}

class Reader : public ::testing::Test {
 protected:
  void Open(const std::vector<zw::Entry>& entries) {
    path_ = tmp_ / "r.zip";
    test::WriteBytes(path_, zw::Build(entries));
    ASSERT_EQ(reader_.Open(path_), kReaderOk);
  }
  test::TempFolder tmp_;
  std::string path_;
  ArchiveReader reader_{PlatformFileSystem()};
};

TEST_F(Reader, RecordsAndIndexRange) {
  zw::Entry big = zw::File("dir/big.bin", std::string(100000, 'b'), 8,
                           zw::DosDateTime(2015, 8, 15, 18, 17, 18));
  Open({zw::Folder("dir/"), big});
  EXPECT_EQ(CountEntries(reader_), 2);
  ArchiveEntry e;
  ASSERT_EQ(reader_.GetEntry(1, e), kReaderOk);
  EXPECT_EQ(e.index, 1);
  EXPECT_EQ(e.name, "dir/big.bin");
  EXPECT_EQ(e.uncompressedSize, 100000u);
  EXPECT_EQ(e.compressedSize, zw::DeflateRaw(big.data).size());
  EXPECT_EQ(e.attributes, 0xA1u);
  EXPECT_EQ(e.creationTime, e.modificationTime);
  ASSERT_EQ(reader_.GetEntry(0, e), kReaderOk);  // backwards from the cached entry
  EXPECT_EQ(e.name, "dir/");
  EXPECT_TRUE(e.IsFolder());
  EXPECT_EQ(reader_.GetEntry(-1, e), kIndexOutOfRange);
  EXPECT_EQ(reader_.GetEntry(2, e), kIndexOutOfRange);
  EXPECT_EQ(reader_.ExtractEntryToFile(2, tmp_ / "x"), kIndexOutOfRange);
}

TEST_F(Reader, ExtractsAnEntryAfterReadingAnother) {
  Open({zw::File("a", "first"), zw::File("b", "second", 0)});
  ArchiveEntry e;
  ASSERT_EQ(reader_.GetEntry(1, e), kReaderOk);
  ASSERT_EQ(reader_.ExtractEntryToFile(0, tmp_ / "a"), kReaderOk);
  ASSERT_EQ(reader_.ExtractEntryToFile(1, tmp_ / "b"), kReaderOk);
  EXPECT_EQ(test::ReadBytes(tmp_ / "a"), "first");
  EXPECT_EQ(test::ReadBytes(tmp_ / "b"), "second");
  EXPECT_EQ(reader_.ExtractEntryToFile(0, tmp_ / "missing/a"), kCannotOpen);
}

TEST_F(Reader, UnreadableDirectoryOpensWithoutArchive) {
  path_ = tmp_ / "junk.zip";
  test::WriteBytes(path_, std::string(1000, 'j'));
  ASSERT_EQ(reader_.Open(path_), kReaderOk);
  EXPECT_FALSE(reader_.HasArchive());
  EXPECT_EQ(CountEntries(reader_), -1);
  EXPECT_EQ(reader_.Open(tmp_ / "none.zip"), kCannotOpen);
}

}  // namespace
}  // namespace quorvex
