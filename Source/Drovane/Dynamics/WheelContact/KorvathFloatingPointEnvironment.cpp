/*
 * Combines the C library's environment calls with direct access to MXCSR and the x87 control word,
 * so that one thread's floating-point state can be saved, installed on another and its raised
 * flags merged back.
 */
#include "Drovane/Dynamics/WheelContact/KorvathFloatingPointEnvironment.h"

#include <cstdlib>

#if !defined(__x86_64__) && !defined(__i386__)
#error "The wheel jobs carry the x86 floating-point registers between threads."
#endif

#include <xmmintrin.h>

std::uint32_t ReadSseControlStatus()
{
    return _mm_getcsr();
}

void WriteSseControlStatus(std::uint32_t Value)
{
    _mm_setcsr(Value);
}

std::uint32_t ReadX87ControlWord()
{
    std::uint16_t Word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(Word));
    return Word;
}

bool SaveFloatingPointEnvironment(std::fenv_t& Environment, std::uint32_t& Mxcsr)
{
    if (std::fegetenv(&Environment) != 0)
    {
        return false;
    }
    Mxcsr = ReadSseControlStatus();
    return true;
}

void EnterFloatingPointEnvironment(const std::fenv_t& Environment, std::uint32_t Mxcsr)
{
    if (std::fesetenv(&Environment) != 0)
    {
        std::abort();
    }
    // Written last because fesetenv may itself load MXCSR from the saved environment; in this
    // order the passed value stands.
    WriteSseControlStatus(Mxcsr);
}

void RaiseFloatingPointExceptions(int Flags)
{
    // A flag the thread already holds needs no raising: every caller runs with the exceptions masked, and the
    // library's raise costs as much as several dozen arithmetic operations.
    Flags &= KorvathJobExceptionFlags;
    // With inexact and overflow requested and inexact already held, only overflow is passed on to
    // the library.
    Flags &= ~std::fetestexcept(Flags);
    if (Flags != 0 && std::feraiseexcept(Flags) != 0)
    {
        std::abort();
    }
}

bool AllFloatingPointExceptionsMasked()
{
    std::fenv_t Environment;
    std::uint32_t Mxcsr = 0;
    if (!SaveFloatingPointEnvironment(Environment, Mxcsr))
    {
        return false;
    }
    // x87 and SSE arithmetic obey separate masks, so both sets must be full; a set bit means
    // masked. An MXCSR of 0x1F80 passes, 0x1F00 does not.
    return (ReadX87ControlWord() & KorvathX87ExceptionMasks) == KorvathX87ExceptionMasks &&
           (Mxcsr & KorvathSseExceptionMasks) == KorvathSseExceptionMasks;
}

bool FloatingPointExceptionMasksSet()
{
    return (ReadX87ControlWord() & KorvathX87ExceptionMasks) == KorvathX87ExceptionMasks &&
           (ReadSseControlStatus() & KorvathSseExceptionMasks) == KorvathSseExceptionMasks;
}
