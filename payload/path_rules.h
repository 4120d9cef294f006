// Path operations of the extractor. Texts are GBK: a lead byte and the byte after it are
// one character, so a trail byte 0x5C is never a separator.
#pragma once

#include <string>
#include <vector>

#include "payload/file_system.h"

namespace quorvex {

// True when the last character of the text is "\".
bool EndsWithSeparator(const std::string& text, const FileSystem& fs);

// The text with "\" appended unless it already ends with one; "" gives "\".
std::string WithTrailingSeparator(const std::string& text, const FileSystem& fs);

// Creates every missing level of the path, outermost first. Only "\" separates levels.
bool MakeFolderPath(FileSystem& fs, const std::string& path);

// Why Windows would not write an entry of this name under exactly this name inside the
// target folder, or would write it where another entry's short name leads, or other systems
// would read the name as other characters; nullptr when none of these holds. The one rule
// set of the extractor, the publisher's check and pack.
const char* UnsafeNameReason(const std::string& name, const FileSystem& fs);

// The entry name as it is joined below the target: its leading separators dropped.
std::string RelativeName(const std::string& entryName);

// The target folder joined with the relative entry name, every "/" turned into "\".
std::string OutputPath(const std::string& targetFolder, const std::string& entryName,
                       const FileSystem& fs);

// What is at the entry's output path below the target, not followed; kOther as well when a
// level on the way there is a link, a reparse point, a pipe or a device.
PathKind OutputKind(FileSystem& fs, const std::string& targetFolder, const std::string& entryName);

// The folders below one target as one run meets them. A level the run made, or found to be
// a plain folder, is not looked at again: no entry turns a folder into a link or a file, as
// a file entry never replaces a folder and no entry is written as a link. Every other level
// is looked at, without following it, each time an entry's path reaches it.
class OutputLevels {
 public:
  OutputLevels(FileSystem& fs, const std::string& targetFolder) : fs_(fs), target_(targetFolder) {}

  // The levels above the entry's own: kFolder when each is a folder (or there are none),
  // kOther at the first that is a link, a reparse point, a pipe or a device; else what the
  // first one that is no folder is, kAbsent or kFile, below which nothing is looked at.
  PathKind Way(const std::string& entryName);
  // What is at the entry's output path, as OutputKind says.
  PathKind Kind(const std::string& entryName);
  // Makes a folder entry's folder and every missing level on the way, outermost first.
  // True when each is made or already a folder, and when the entry's own level is a file,
  // which stays; false when a level cannot be made or is anything else.
  bool MakeFolder(const std::string& entryName);

 private:
  // Where each level of the relative name ends: at every separator, and at the end unless a
  // separator marks a folder there.
  std::vector<size_t> LevelEnds(const std::string& relative) const;
  std::string LevelPath(const std::string& relative, size_t end) const;
  bool Known(const std::string& path) const;
  void Remember(std::string path);

  FileSystem& fs_;
  std::string target_;
  // Output paths, without their last separator, sorted: a few hundred at most, and a hash
  // set would bring its prime table and hashing into the installer.
  std::vector<std::string> folders_;
  // The relative name of the levels above the last file entry Way found all folders.
  std::string lastWay_;
};

}  // namespace quorvex
