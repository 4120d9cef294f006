// The publisher's check: the sample passes, each broken rule is named with its entry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "payload/payload.h"
#include "payload/payload_rules.h"
#include "tests/support/test_disk.h"
#include "tools/zip_writer.h"

namespace quorvex {
namespace {

namespace zw = zipwriter;

const std::string kTop = "QuorvexV2.4 Final Edition/";

std::vector<zw::Entry> Fit() {
  return {zw::Folder(kTop), zw::File(kTop + "Quorvex.exe", "MZ program"), zw::Folder(kTop + "Lock/"),
          zw::File(kTop + "Lock/说明.txt", "notes")};
}

std::vector<std::string> Check(const std::string& bytes) {
  test::TempFolder tmp;
  test::WriteBytes(tmp / "p.zip", bytes);
  return CheckPayloadRules(PlatformFileSystem(), tmp / "p.zip");
}

struct Broken {
  const char* rule;
  std::function<std::string()> archive;
  const char* message;
};

std::string Changed(std::function<void(std::vector<zw::Entry>&)> change) {
  auto entries = Fit();
  change(entries);
  return zw::Build(entries);
}

void PrintTo(const Broken& c, std::ostream* os) { *os << c.rule; }

const Broken kBroken[] = {
    {"not a ZIP", [] { return std::string(200, 'x'); }, "not a ZIP archive"},
    {"folder after its contents",
     [] { return Changed([](auto& e) { std::swap(e[2], e[3]); }); },
     "entry 2 \"QuorvexV2.4 Final Edition/Lock/说明.txt\": its folder "
     "\"QuorvexV2.4 Final Edition/Lock/\" is listed after it"},
    {"folder never listed", [] { return Changed([](auto& e) { e.erase(e.begin() + 2); }); },
     "its folder \"QuorvexV2.4 Final Edition/Lock/\" is not listed before it"},
    {"method", [] { return Changed([](auto& e) { e[3].method = 12; }); },
     "entry 3 \"QuorvexV2.4 Final Edition/Lock/说明.txt\": method 12 is neither stored (0) nor "
     "deflated (8)"},
    {"encryption", [] { return Changed([](auto& e) { e[1].flags = 1; }); },
     "entry 1 \"QuorvexV2.4 Final Edition/Quorvex.exe\": it is encrypted"},
    {"two dots", [] { return Changed([](auto& e) { e[3].name = kTop + "Lock/../x.txt"; }); },
     "its name has a \"..\" path element"},
    {"backslash", [] { return Changed([](auto& e) { e[3].name = kTop + "Lock\\x.txt"; }); },
     "it uses \"\\\" as a separator"},
    {"no top folder", [] { return Changed([](auto& e) { e.erase(e.begin()); }); },
     "the top folder \"QuorvexV2.4 Final Edition/\" is missing"},
    {"no main executable", [] { return Changed([](auto& e) { e[1].name = kTop + "Other.exe"; }); },
     "the main executable \"QuorvexV2.4 Final Edition/Quorvex.exe\" is missing"},
};

class PayloadRules : public ::testing::TestWithParam<Broken> {};

TEST_P(PayloadRules, NameTheEntryAndTheRule) {
  const Broken& b = GetParam();
  auto problems = Check(b.archive());
  bool found = false;
  for (const std::string& p : problems) found = found || p.find(b.message) != std::string::npos;
  EXPECT_TRUE(found) << b.rule << ": " << ::testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(Check, PayloadRules, ::testing::ValuesIn(kBroken), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.rule; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

TEST(PayloadRulesCheck, FitArchivesPass) {
  EXPECT_TRUE(Check(zw::Build(Fit())).empty()) << ::testing::PrintToString(Check(zw::Build(Fit())));
  std::string sample = test::SamplePayloadPath();
  ASSERT_FALSE(sample.empty());
  auto problems = CheckPayloadRules(PlatformFileSystem(), sample);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(PayloadRulesCheck, UnreadableFile) {
  test::TempFolder tmp;
  auto problems = CheckPayloadRules(PlatformFileSystem(), tmp / "absent.zip");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("cannot read the file"), std::string::npos);
}

TEST(PayloadConstant, IsWordOneLengthAndTheArchiveBytes) {
  PayloadView view = EmbeddedPayload();
  uint32_t word;
  std::memcpy(&word, view.data - 8, sizeof word);
  EXPECT_EQ(word, 1u);
  std::string file = test::ReadBytes(test::SamplePayloadPath());
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(view.length, file.size());
  EXPECT_TRUE(std::memcmp(view.data, file.data(), file.size()) == 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(view.data) % 4, 0u);
}

}  // namespace
}  // namespace quorvex
