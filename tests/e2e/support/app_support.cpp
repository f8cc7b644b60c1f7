// The application tests' bench (the program on the simulated station with
// the virtual clock), compiled into these tests as well.
#include "app/support/tavapp_bench.cpp"
