// The rules an archive must meet to be carried as the installer's payload.
#pragma once

#include <string>
#include <vector>

#include "payload/file_system.h"

namespace quorvex {

constexpr char kTopFolder[] = "QuorvexV2.4 Final Edition/";
constexpr char kMainExecutable[] = "QuorvexV2.4 Final Edition/Quorvex.exe";

// One line per broken rule, naming the entry (GBK); empty when the archive is fit.
std::vector<std::string> CheckPayloadRules(FileSystem& fs, const std::string& archivePath);

}  // namespace quorvex
