#include "payload/path_rules.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace quorvex {
namespace {

// Width of the character starting at position i: 2 for a lead byte with a byte after it.
size_t CharWidth(const std::string& text, size_t i, const FileSystem& fs) {
  return fs.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

bool IsReservedDeviceName(const std::string& element) {
  // The device is named by the part before the first dot; trailing spaces do not count.
  std::string base = element.substr(0, element.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kPlain[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* name : kPlain)
    if (base == name) return true;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0))
    return base[3] >= '1' && base[3] <= '9';
  return false;
}

}  // namespace

bool EndsWithSeparator(const std::string& text, const FileSystem& fs) {
  bool lastIsSeparator = false;
  for (size_t i = 0; i < text.size();) {
    size_t width = CharWidth(text, i, fs);
    lastIsSeparator = width == 1 && text[i] == '\\';
    i += width;
  }
  return lastIsSeparator;
}

std::string WithTrailingSeparator(const std::string& text, const FileSystem& fs) {
  return EndsWithSeparator(text, fs) ? text : text + '\\';
}

bool MakeFolderPath(FileSystem& fs, const std::string& path) {
  std::string full = WithTrailingSeparator(path, fs);
  for (size_t i = 0; i < full.size();) {
    size_t width = CharWidth(full, i, fs);
    if (width == 1 && full[i] == '\\') {
      std::string prefix = full.substr(0, i + 1);
      if (!fs.Exists(prefix) && !fs.CreateFolder(prefix)) return false;
    }
    i += width;
  }
  return true;
}

const char* UnsafeNameReason(const std::string& name, const FileSystem& fs) {
  std::string element;
  auto check = [&]() -> const char* {
    if (element == "..") return "a \"..\" path element";
    if (!element.empty() && IsReservedDeviceName(element)) return "a reserved device name";
    return nullptr;
  };
  for (size_t i = 0; i < name.size();) {
    size_t width = CharWidth(name, i, fs);
    if (width == 1 && name[i] == ':') return "a \":\" in the name";
    // The system would turn a dangling lead byte into a default character, so the file
    // written would not carry the name the archive gives.
    if (width == 1 && fs.IsLeadByte(static_cast<unsigned char>(name[i])))
      return "a lead byte with no byte after it";
    if (width == 1 && (name[i] == '/' || name[i] == '\\')) {
      if (const char* reason = check()) return reason;
      element.clear();
    } else {
      element.append(name, i, width);
    }
    i += width;
  }
  if (const char* reason = check()) return reason;
  // Read byte by byte as well: a tool that does not know the code page would take a
  // trail byte 0x5C for a separator, so "<lead>\..\x" must not pass either.
  element.clear();
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (element == "..") return "a \"..\" path element";
      element.clear();
    } else {
      element.push_back(c);
    }
  }
  return element == ".." ? "a \"..\" path element" : nullptr;
}

std::string OutputPath(const std::string& targetFolder, const std::string& entryName,
                       const FileSystem& fs) {
  std::string path = WithTrailingSeparator(targetFolder, fs);
  size_t start = path.size();
  path += entryName;
  for (size_t i = start; i < path.size(); ++i)
    if (path[i] == '/') path[i] = '\\';
  return path;
}

}  // namespace quorvex
