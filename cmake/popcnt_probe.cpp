// Exits 0 when the processor running it has the population-count
// instruction.
int main() { return __builtin_cpu_supports("popcnt") ? 0 : 1; }
