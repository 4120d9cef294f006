// A read buffer over an archive file, for a reader that asks for a few bytes at a time.
#pragma once

#include <memory>

#include "payload/file_system.h"

namespace quorvex {

// The file read through a buffer; a seek that stays inside the buffered bytes does not
// reach the file.
std::unique_ptr<ReadStream> Buffered(std::unique_ptr<ReadStream> file);

}  // namespace quorvex
