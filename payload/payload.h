// The archive the installer carries, as the build embedded it.
#pragma once

#include <cstdint>

namespace quorvex {

struct PayloadView {
  const unsigned char* data;  // the archive bytes
  uint32_t length;
};

// The constant is laid out as word 1, the 32-bit length, then the archive bytes.
PayloadView EmbeddedPayload();

}  // namespace quorvex
