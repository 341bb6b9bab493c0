#pragma once
// What the whole-run tests ask of the programs they start: which are running, and waiting for
// something they do to show.
#include <functional>
#include <string>
#include <vector>

namespace runtests {

// Polls the condition every 25 ms until it holds or the seconds have passed; its last answer.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 60);

// The processes whose command line starts with `program` (a whole path).
std::vector<int> ProcessesOf(const std::string& program);

}  // namespace runtests
