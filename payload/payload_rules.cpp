#include "payload/payload_rules.h"

#include <map>
#include <set>

#include "payload/archive_reader.h"
#include "payload/extraction_run.h"
#include "text/gbk.h"
#include "text/gbk_chars.h"
#include "payload/path_rules.h"
#include "payload/zip_format.h"

namespace quorvex {
namespace {

// The shortest install folder is a drive root, "C:\".
constexpr size_t kDriveRootLength = 3;
// MAX_PATH, with the terminator.
constexpr size_t kMaxPath = 260;
// CreateDirectoryA's own limit, with the terminator: room is kept for an 8.3 name.
constexpr size_t kMaxFolderPath = 248;

constexpr char kRepack[] = "; repack it with GBK names and without the UTF-8 flag";

bool IsValidGbk(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) continue;
    if (c == 0x80 || c == 0xFF || i + 1 >= name.size() ||
        !IsGbkTrailByte(static_cast<unsigned char>(name[i + 1])))
      return false;
    ++i;
  }
  return true;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// How Windows compares names: case-blind, for ASCII and for the letters GBK has in both
// cases (full-width Latin, Greek, Cyrillic, Roman numerals). Separators are made "/" and a
// folder's trailing one dropped, so that "a", "a/" and "A\" compare equal.
std::string NameKey(const std::string& name, const FileSystem& fs) {
  std::string key;
  for (GbkChar ch : GbkChars(name, fs)) {
    unsigned char c = static_cast<unsigned char>(ch.first);
    if (ch.width == 2) {
      unsigned char t = static_cast<unsigned char>(name[ch.at + 1]);
      if (c == 0xA3 && t >= 0xE1 && t <= 0xFA) t -= 0x20;
      if (c == 0xA6 && t >= 0xC1 && t <= 0xD8) t -= 0x20;
      if (c == 0xA7 && t >= 0xD1 && t <= 0xF1) t -= 0x30;
      if (c == 0xA2 && t >= 0xA1 && t <= 0xAA) t += 0x50;
      key.push_back(static_cast<char>(c));
      key.push_back(static_cast<char>(t));
    } else {
      key.push_back(c == '\\' ? '/' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : static_cast<char>(c));
    }
  }
  if (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

// Folder names ("a/", "a/b/") that must be listed before an entry of this name.
std::vector<std::string> ParentFolders(const std::string& name, const FileSystem& fs) {
  std::vector<std::string> parents;
  for (GbkChar c : GbkChars(name, fs))
    if (c.Is('/') && c.at + 1 < name.size()) parents.push_back(name.substr(0, c.at + 1));
  return parents;
}

bool HasBackslashSeparator(const std::string& name, const FileSystem& fs) {
  for (GbkChar c : GbkChars(name, fs))
    if (c.Is('\\')) return true;
  return false;
}

// The UTF-8 name of a Unicode-path block in an extra field, if it has one before a block
// that runs past the field's end.
bool UnicodePathName(const unsigned char* extra, size_t size, std::string& utf8) {
  bool found = false;
  zip::ForEachExtraBlock(extra, size, [&](const zip::ExtraBlock& block) {
    if (!block.Whole()) return true;
    if (block.id != zip::kUnicodePathBlock || block.declaredSize < 5) return false;
    // After its version byte and the CRC-32 of the stored name.
    utf8.assign(reinterpret_cast<const char*>(block.data + 5), block.declaredSize - 5u);
    found = true;
    return true;
  });
  return found;
}

// A name another tool would show otherwise than the installer writes it: the installer
// takes every name as GBK bytes.
const char* MisreadNameReason(const DirectoryRecord& record, const std::vector<unsigned char>& localExtra,
                              std::string& otherName) {
  if ((record.flags & zip::kFlagUtf8Names) && !IsAscii(record.name))
    return "it is marked as UTF-8 (general-purpose flag bit 11), but the installer writes every name "
           "as GBK";
  const std::string gbkAsUtf8 = GbkToUtf8(record.name);
  const auto* central = reinterpret_cast<const unsigned char*>(record.extra.data());
  for (auto [extra, size] : {std::pair{central, record.extra.size()}, std::pair{localExtra.data(), localExtra.size()}}) {
    std::string utf8;
    if (UnicodePathName(extra, size, utf8) && utf8 != gbkAsUtf8) {
      otherName = Utf8ToGbk(utf8);
      return "its Unicode-path block (0x7075) names another file than its GBK name";
    }
  }
  return nullptr;
}

// An entry as the archive-wide rules see it.
struct Seen {
  std::string name;
  std::string label;
  bool folder;
};

// The rules one central-directory record must meet on its own: method, encryption, length,
// name, place.
void CheckRecord(const DirectoryRecord& record, const std::string& label, bool folder, const FileSystem& fs,
                 std::vector<std::string>& problems) {
  if (record.method != zip::kStored && record.method != zip::kDeflated)
    problems.push_back(label + ": method " + std::to_string(record.method) +
                       " is neither stored (0) nor deflated (8)");
  if (record.flags & zip::kFlagEncrypted) problems.push_back(label + ": it is encrypted");
  const size_t pathLength = kDriveRootLength + record.nameLength + 1;
  if (record.nameLength == 0) {
    problems.push_back(label + ": its name is empty");
  } else if (pathLength >= kMaxPath || (folder && pathLength > kMaxFolderPath)) {
    problems.push_back(label + ": its name of " + std::to_string(record.nameLength) +
                       " bytes does not fit below a drive root: \"C:\\\" and the name take " +
                       std::to_string(pathLength) + " bytes with the terminator, the most is " +
                       std::to_string(folder ? kMaxFolderPath : kMaxPath - 1) + (folder ? " for a folder" : ""));
  }
  if (!IsValidGbk(record.name)) problems.push_back(label + ": its name is not GBK text" + kRepack);
  if (HasBackslashSeparator(record.name, fs))
    problems.push_back(label + ": it uses \"\\\" as a separator; use \"/\"");
  if (!record.name.empty() && (record.name[0] == '/' || record.name[0] == '\\'))
    problems.push_back(label + ": it begins with a separator; names are relative to the install folder");
  if (const char* reason = UnsafeNameReason(record.name, fs)) problems.push_back(label + ": its name has " + reason);
  // The install folder is the installer's own by default: what lies there beside the top
  // folder, the running program and its temporary archive, is not the payload's to replace.
  // A name of the archive's, in any case or as an alias, is outside the top folder too.
  if (!record.name.empty() && record.name.compare(0, sizeof kTopFolder - 1, kTopFolder) != 0)
    problems.push_back(label + ": it is not inside the top folder \"" + kTopFolder +
                       "\", beside which lie the installer and its temporary archive \"" +
                       kTemporaryArchiveName + "\"");
  if (!folder && !record.name.empty() && record.name.back() == '/')
    problems.push_back(label + ": its name ends with \"/\" but it is not marked as a folder");
}

// What the entry's local header and data say: they must agree with the record, name the
// same file and read back to the recorded size and CRC-32.
void CheckLocalEntry(ArchiveReader& reader, int32_t index, const DirectoryRecord& record, const std::string& label,
                     bool folder, std::vector<std::string>& problems) {
  ArchiveEntry entry;
  if (reader.GetEntry(index, entry) != kReaderOk) {
    problems.push_back(label + ": its local header cannot be read or does not agree with "
                               "its central-directory record");
    return;
  }
  std::string otherName;
  if (const char* reason = MisreadNameReason(record, reader.LocalExtra(), otherName))
    problems.push_back(label + ": " + reason + (otherName.empty() ? "" : " (\"" + otherName + "\")") + kRepack);
  // The installer ignores the extraction's result: data that would fail there must fail here.
  if (!folder && !(record.flags & zip::kFlagEncrypted) && reader.VerifyEntryData(index) != kReaderOk)
    problems.push_back(label + ": its data does not read back to its recorded size and CRC-32");
}

// Every folder is listed before what it holds.
void CheckFolderOrder(const std::vector<Seen>& entries, const FileSystem& fs, std::vector<std::string>& problems) {
  std::set<std::string> allFolders, listed;
  for (const Seen& e : entries)
    if (e.folder) allFolders.insert(e.name);
  for (const Seen& e : entries) {
    for (const std::string& parent : ParentFolders(e.name, fs)) {
      if (listed.count(parent)) continue;
      problems.push_back(e.label + (allFolders.count(parent) ? ": its folder \"" + parent + "\" is listed after it"
                                                             : ": its folder \"" + parent + "\" is not listed before it"));
      listed.insert(parent);  // one message per missing folder
    }
    if (e.folder) listed.insert(e.name);
  }
}

// On Windows one name replaces another that differs only in case, and a file cannot be a
// folder that another entry needs.
void CheckNameClashes(const std::vector<Seen>& entries, const FileSystem& fs, std::vector<std::string>& problems) {
  std::map<std::string, size_t> firstWithKey;
  std::set<std::string> folderKeys;
  for (const Seen& e : entries) {
    if (e.folder) folderKeys.insert(NameKey(e.name, fs));
    for (const std::string& parent : ParentFolders(e.name, fs)) folderKeys.insert(NameKey(parent, fs));
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string key = NameKey(entries[i].name, fs);
    auto [first, fresh] = firstWithKey.emplace(key, i);
    if (!entries[i].folder && folderKeys.count(key))
      problems.push_back(entries[i].label + ": it is a file, but the archive also has a folder of that name");
    else if (!fresh)
      problems.push_back(entries[i].label + ": its name is the same as that of " + entries[first->second].label +
                         " when letters are compared without case, as Windows does: one would replace the "
                         "other");
  }
}

void CheckLayout(const std::vector<Seen>& entries, std::vector<std::string>& problems) {
  bool hasTop = false, hasMain = false;
  for (const Seen& e : entries) {
    hasTop = hasTop || (e.folder && e.name == kTopFolder);
    hasMain = hasMain || (!e.folder && e.name == kMainExecutable);
  }
  if (!hasTop) problems.push_back(std::string("the top folder \"") + kTopFolder + "\" is missing");
  if (!hasMain) problems.push_back(std::string("the main executable \"") + kMainExecutable + "\" is missing");
}

}  // namespace

std::vector<std::string> CheckPayloadRules(FileSystem& fs, const std::string& archivePath) {
  std::vector<std::string> problems;
  if (!fs.Exists(archivePath) || !fs.OpenForRead(archivePath)) {
    problems.push_back("cannot read the file \"" + archivePath + "\"");
    return problems;
  }
  if (!CheckArchiveHeader(fs, archivePath))
    problems.push_back(
        "not a ZIP archive: it does not start with a local file header whose first entry "
        "has a name");
  ArchiveReader reader(fs);
  if (reader.Open(archivePath) != kReaderOk || !reader.HasArchive()) {
    problems.push_back("not a ZIP archive: no readable end-of-central-directory record");
    return problems;
  }

  std::vector<Seen> entries;
  const uint64_t declared = reader.DeclaredEntryCount();
  for (uint64_t i = 0; i < declared && i < 0x7FFFFFFF; ++i) {
    auto index = static_cast<int32_t>(i);
    std::string label = "entry " + std::to_string(i);
    DirectoryRecord record;
    if (reader.GetDirectoryRecord(index, record) != kReaderOk) {
      problems.push_back(label + ": its central-directory record cannot be read");
      break;
    }
    label += " \"" + record.name + "\"";
    bool folder = (AttributesFromExternal(record.externalAttributes) & kAttrFolder) != 0;
    CheckRecord(record, label, folder, fs, problems);
    if (record.method == zip::kStored || record.method == zip::kDeflated)
      CheckLocalEntry(reader, index, record, label, folder, problems);
    entries.push_back({record.name, label, folder});
  }
  CheckFolderOrder(entries, fs, problems);
  CheckNameClashes(entries, fs, problems);
  CheckLayout(entries, problems);
  return problems;
}

}  // namespace quorvex
