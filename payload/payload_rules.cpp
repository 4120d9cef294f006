#include "payload/payload_rules.h"

#include <set>

#include "payload/archive_reader.h"
#include "payload/extraction_run.h"
#include "payload/path_rules.h"

namespace quorvex {
namespace {

bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

bool IsValidGbk(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) continue;
    if (c == 0x80 || c == 0xFF || i + 1 >= name.size() ||
        !IsGbkTrail(static_cast<unsigned char>(name[i + 1])))
      return false;
    ++i;
  }
  return true;
}

// Folder names ("a/", "a/b/") that must be listed before an entry of this name.
std::vector<std::string> ParentFolders(const std::string& name, const FileSystem& fs) {
  std::vector<std::string> parents;
  for (size_t i = 0; i < name.size();) {
    bool lead = fs.IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
    if (!lead && name[i] == '/' && i + 1 < name.size()) parents.push_back(name.substr(0, i + 1));
    i += lead ? 2 : 1;
  }
  return parents;
}

bool HasBackslashSeparator(const std::string& name, const FileSystem& fs) {
  for (size_t i = 0; i < name.size();) {
    bool lead = fs.IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
    if (!lead && name[i] == '\\') return true;
    i += lead ? 2 : 1;
  }
  return false;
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

  struct Seen {
    std::string name;
    bool folder;
  };
  std::vector<Seen> entries;
  std::set<std::string> allFolders;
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
    if (record.method != 0 && record.method != 8)
      problems.push_back(label + ": method " + std::to_string(record.method) +
                         " is neither stored (0) nor deflated (8)");
    if (record.flags & 1) problems.push_back(label + ": it is encrypted");
    if (record.nameLength == 0 || record.nameLength >= 260)
      problems.push_back(label + ": its name must be 1 to 259 bytes long");
    if (!IsValidGbk(record.name)) problems.push_back(label + ": its name is not GBK text");
    if (HasBackslashSeparator(record.name, fs))
      problems.push_back(label + ": it uses \"\\\" as a separator; use \"/\"");
    if (const char* reason = UnsafeNameReason(record.name, fs))
      problems.push_back(label + ": its name has " + reason);
    ArchiveEntry entry;
    bool folder = (AttributesFromExternal(record.externalAttributes) & kAttrFolder) != 0;
    if (record.method == 0 || record.method == 8) {
      if (reader.GetEntry(index, entry) != kReaderOk)
        problems.push_back(label + ": its local header cannot be read or does not agree with "
                                   "its central-directory record");
    }
    if (!folder && !record.name.empty() && record.name.back() == '/')
      problems.push_back(label + ": its name ends with \"/\" but it is not marked as a folder");
    entries.push_back({record.name, folder});
    if (folder) allFolders.insert(record.name);
  }

  std::set<std::string> listed;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (const std::string& parent : ParentFolders(entries[i].name, fs)) {
      if (listed.count(parent)) continue;
      std::string label = "entry " + std::to_string(i) + " \"" + entries[i].name + "\"";
      problems.push_back(label + (allFolders.count(parent)
                                      ? ": its folder \"" + parent + "\" is listed after it"
                                      : ": its folder \"" + parent + "\" is not listed before it"));
      listed.insert(parent);  // one message per missing folder
    }
    if (entries[i].folder) listed.insert(entries[i].name);
  }

  bool hasTop = false, hasMain = false;
  for (const Seen& e : entries) {
    hasTop = hasTop || (e.folder && e.name == kTopFolder);
    hasMain = hasMain || (!e.folder && e.name == kMainExecutable);
  }
  if (!hasTop) problems.push_back(std::string("the top folder \"") + kTopFolder + "\" is missing");
  if (!hasMain)
    problems.push_back(std::string("the main executable \"") + kMainExecutable + "\" is missing");
  return problems;
}

}  // namespace quorvex
