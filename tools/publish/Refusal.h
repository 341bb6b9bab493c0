#pragma once
// A release that cannot be published as it stands: the updater would refuse or mis-install what
// the site offered. Carries every problem found, so the release engineer fixes them in one go.
#include <stdexcept>
#include <string>
#include <vector>

namespace publish {

class Refusal : public std::runtime_error {
public:
    explicit Refusal(std::vector<std::string> problems);

    const std::vector<std::string>& Problems() const { return m_problems; }

private:
    std::vector<std::string> m_problems;
};

}  // namespace publish
