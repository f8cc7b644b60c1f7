#pragma once
// The error id a call throws, for tests of failure paths.
#include <functional>

// The id of the plat::ErrorId that `f` throws, or `whenNothingThrown` when it
// returns. Where a thrown 0 (cancelled) must be told from no error at all,
// pass kNothingThrown.
int errorOf(const std::function<void()>& f, int whenNothingThrown = 0);

inline constexpr int kNothingThrown = 12345;
