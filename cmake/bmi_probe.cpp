// Exits 0 when the processor running it has the bit-manipulation
// instructions (BMI1 and BMI2) and the leading-zero count.
int main() {
    return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("abm") ? 0 : 1;
}
