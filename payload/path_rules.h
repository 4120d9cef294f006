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

// Why an entry name must not be written, or nullptr when it is safe: a ".." element
// (with "/" or "\" as separator), a ":" (drive letters, alternate data streams) or a
// reserved device name as an element.
const char* UnsafeNameReason(const std::string& name, const FileSystem& fs);

// The target folder joined with the entry name, every "/" turned into "\".
std::string OutputPath(const std::string& targetFolder, const std::string& entryName,
                       const FileSystem& fs);

}  // namespace quorvex
