// A program that runs the interpreter and defines no bus: its link must fail and name the bus
// functions it lacks.
#include "cpu/m68kcpu.h"

int main() {
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_pulse_reset();
    return m68k_execute(100) > 0 ? 0 : 1;
}
