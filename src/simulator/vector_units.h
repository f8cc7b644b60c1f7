#pragma once
// The vector units the simulator's per-sample loops are built for: the
// program is built for the plainest x86-64 processor, and these loops also in
// a version for the 256-bit (x86-64-v3) and the 512-bit (x86-64-v4) units,
// the one to run picked when the program loads. Every version does the same
// operations in the same order, so all give the same numbers.
//
// GCC knows the levels by name. clang 14 takes the names, but its resolver
// does not test the processor's features for them (it picks by the maker), so
// it is given the features that bring the units: avx512f (with AVX2 and
// fused multiply-adds) and avx2. Its versions take one feature each, so its
// 256-bit version has no fused multiply-add instruction: the library's
// (rounded once, as the instruction) is called there instead.
#if defined(__clang__)
#define TAV_UNIT_512 "avx512f"
#define TAV_UNIT_256 "avx2"
#else
#define TAV_UNIT_512 "arch=x86-64-v4"
#define TAV_UNIT_256 "arch=x86-64-v3"
#endif

// A function built for each unit, or for the 256-bit unit and none.
#define TAV_VECTOR_CLONES __attribute__((target_clones(TAV_UNIT_512, TAV_UNIT_256, "default")))
#define TAV_CLONES_256 __attribute__((target_clones(TAV_UNIT_256, "default")))
//
// clang 14 builds such functions right only where no declaration comes
// before the definition (after a declaration without the versions it builds
// the plain one alone; with them, a caller elsewhere calls the chooser as if
// it were the function). A function a header declares therefore calls a
// versioned one of its own file.
