// The three shell services of the finish: the desktop folder, a shortcut, opening a folder.
#pragma once

#include <string>

namespace quorvex::app {

constexpr int kDesktopFolder = 3;  // the file-system folder behind the user's desktop
constexpr int kOpenVerb = 4;

// The folder's path ending with "\" (judged by its last byte), or empty.
std::string GetSpecialFolder(int code);
// Null optional texts are omitted; an empty one is given. True when the file was saved.
bool CreateShortcut(const char* shortcutFile, const char* target, const char* description = nullptr,
                    const char* arguments = nullptr, const char* workingFolder = nullptr);
// A negative show mode stands for omitted: shown normally.
void RunShellVerb(int verb, const char* item, const char* parameters = nullptr,
                  const char* directory = nullptr, int showMode = -1);

// The trailing separator rule of GetSpecialFolder, by the last byte alone.
std::string WithTrailingByteSeparator(std::string path);

}  // namespace quorvex::app
