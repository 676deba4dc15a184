// Lets a fuzz target run door code that may end the program (a fatal error,
// a run-time I/O error): the end comes back to the target as a return value
// instead of ending the fuzzer.
#pragma once

#include <csetjmp>

namespace FuzzExit {

// Arms the catch for one run; returns through setjmp semantics:
//   if (FUZZ_EXIT_CAUGHT()) { ...the code ended the program... }
extern std::jmp_buf target;
void Arm();

}  // namespace FuzzExit

#define FUZZ_EXIT_CAUGHT() (FuzzExit::Arm(), setjmp(FuzzExit::target) != 0)
