// The calling thread's floating-point environment as the parallel wheel jobs carry it between threads: the C
// library's environment with the SSE control/status register, the exception-mask test that allows the jobs,
// and the raised-exception flags that are merged back. A failed environment switch ends the process: a job
// must never run, or leave a thread, under a foreign environment. x86 only.
#pragma once

#include <cfenv>
#include <cstdint>

// The five standard exception flags that jobs report.
inline constexpr int KorvathJobExceptionFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
// The six SSE exception masks and the six SSE status flags.
inline constexpr std::uint32_t KorvathSseExceptionMasks = 0x1F80;
inline constexpr std::uint32_t KorvathSseStatusFlags = 0x3F;
// The six x87 exception masks of the control word (invalid, denormal, divide, overflow, underflow, precision).
inline constexpr std::uint32_t KorvathX87ExceptionMasks = 0x3F;

std::uint32_t ReadSseControlStatus();
void WriteSseControlStatus(std::uint32_t Value);
std::uint32_t ReadX87ControlWord();

// Saves the calling thread's environment and SSE register; false when the library cannot.
bool SaveFloatingPointEnvironment(std::fenv_t& Environment, std::uint32_t& Mxcsr);

// Installs a saved environment and SSE register on the calling thread; aborts when the library refuses.
void EnterFloatingPointEnvironment(const std::fenv_t& Environment, std::uint32_t Mxcsr);

// Raises Flags (of KorvathJobExceptionFlags) on the calling thread; aborts when the library refuses.
void RaiseFloatingPointExceptions(int Flags);

// Every x87 and every SSE exception of the calling thread is masked, and its environment can be saved.
bool AllFloatingPointExceptionsMasked();

// Every x87 and every SSE exception of the calling thread is masked; reads the two control registers alone.
bool FloatingPointExceptionMasksSet();
