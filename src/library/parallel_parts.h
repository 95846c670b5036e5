#pragma once
// Running one piece of work as several parts at once, for the large reads of the library files.
#include <functional>

namespace tessary {

// Runs part(0) … part(parts - 1) at the same time, part 0 on the calling thread, and waits for all.
// Gives whether every part returned true; a part that throws counts as one that returned false.
bool run_in_parts(unsigned parts, const std::function<bool(unsigned)>& part);

// How many parts a large read is split into: the processors there are, at most eight.
unsigned large_read_parts();

}  // namespace tessary
