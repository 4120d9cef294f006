/*
 * Returns a view into the linked-in constant, copying only the length, by memcpy since it may be
 * unaligned.
 */
#include "payload/payload.h"

#include <cstring>

extern "C" const unsigned char quorvex_payload[];  // defined by payload_blob.S

namespace quorvex {

PayloadView EmbeddedPayload() {
  uint32_t length;
  std::memcpy(&length, quorvex_payload + 4, sizeof length);
  return PayloadView{quorvex_payload + 8, length};
}

}  // namespace quorvex
