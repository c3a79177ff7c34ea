// A program that runs the interpreter and defines no bus of its own. Linked without one its link
// must fail, naming the bus functions it lacks; linked with two, naming the duplicates.
#include "cpu/m68kcpu.h"

int main() {
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_pulse_reset();
    return m68k_execute(100) > 0 ? 0 : 1;
}
