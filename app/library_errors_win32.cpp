// The C++ library's error paths, replaced for the installer's executable. A string grown
// past its maximum or an index out of range can only be a fault of this program; such a
// fault ends it through the runtime's error box. The library's own versions would bring
// its exception message classes and with them a second string implementation (45 KB).
// Running out of memory still throws std::bad_alloc, which every window procedure catches.
// Should the library need one more of these, the link fails with a duplicate definition.
#include <functional>
#include <new>

#include "pages/runtime.h"

namespace {
[[noreturn]] void ProgramFault() { quorvex::runtime::Fatal("程序内部错误"); }
}  // namespace

namespace std {
void __throw_length_error(const char*) { ProgramFault(); }
void __throw_logic_error(const char*) { ProgramFault(); }
void __throw_out_of_range(const char*) { ProgramFault(); }
void __throw_out_of_range_fmt(const char*, ...) { ProgramFault(); }
void __throw_invalid_argument(const char*) { ProgramFault(); }
void __throw_bad_function_call() { ProgramFault(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
}  // namespace std
