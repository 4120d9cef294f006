// Path operations of the extractor. Texts are GBK: a lead byte and the byte after it are
// one character, so a trail byte 0x5C is never a separator.
#pragma once

#include <string>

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

}  // namespace quorvex
