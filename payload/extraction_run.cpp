#include "payload/extraction_run.h"

#include "payload/archive_reader.h"
#include "payload/path_rules.h"
#include "payload/zip_format.h"

namespace quorvex {

bool CheckArchiveHeader(FileSystem& fs, const std::string& path) {
  auto stream = fs.OpenForRead(path);
  unsigned char header[32];
  if (!stream || stream->Read(header, sizeof header) != sizeof header) return false;
  if (zip::ReadLe32(header) != zip::kLocalHeaderSignature) return false;
  // The upper half of the first entry's size and its name length, read as one number.
  int32_t word = static_cast<int32_t>(zip::ReadLe32(header + 24));
  return word >= 1;
}

void ExtractionRun::Notify() {
  if (sink_(current_, total_, currentPath_)) stopRequested_ = true;
}

int32_t ExtractionRun::Run(const std::string& archivePath, const std::string& targetFolder) {
  ArchiveReader reader(fs_);
  auto failureExit = [&](int32_t code) {
    current_ = total_;
    Notify();
    reader.Close();
    return code;
  };

  if (!fs_.Exists(archivePath)) return failureExit(-1);
  if (!fs_.Exists(targetFolder) && !MakeFolderPath(fs_, targetFolder)) return failureExit(0);
  if (!CheckArchiveHeader(fs_, archivePath)) return failureExit(0);
  if (reader.Open(archivePath) != kReaderOk) return failureExit(0);
  total_ = CountEntries(reader);
  if (total_ < 0) {
    total_ = 0;
    return failureExit(0);
  }

  for (int32_t i = 0;; ++i) {
    ArchiveEntry entry;
    if (reader.GetEntry(i, entry) != kReaderOk) {
      // Only a run that reached the last entry of the directory is complete: an entry
      // that cannot be read leaves the rest of the archive unextracted.
      bool complete = i == total_ && static_cast<uint64_t>(total_) == reader.DeclaredEntryCount();
      return failureExit(complete ? 1 : 0);
    }
    if (UnsafeNameReason(entry.name, fs_)) return failureExit(0);
    std::string outputPath = OutputPath(targetFolder, entry.name, fs_);
    // What was already there is never written through: not a link, not a pipe.
    PathKind existing = OutputKind(fs_, targetFolder, entry.name);
    if (existing == PathKind::kOther) return failureExit(0);
    if (entry.IsFolder()) {
      if (existing == PathKind::kAbsent && !MakeFolderPath(fs_, outputPath)) return failureExit(0);
    } else {
      // A file entry never replaces or changes a folder.
      if (existing == PathKind::kFolder) return failureExit(0);
      // Lets an existing read-only, hidden or system file be overwritten.
      if (existing == PathKind::kFile) fs_.SetNormalAttributes(outputPath);
      if (reader.ExtractEntryToFile(i, outputPath) != kReaderOk) return failureExit(0);
      fs_.SetNormalAttributes(outputPath);
    }
    current_ = i;
    currentPath_ = outputPath;
    Notify();
    if (stopRequested_) {
      reader.Close();
      return 1;
    }
  }
}

}  // namespace quorvex
