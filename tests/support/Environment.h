#pragma once
// The test process's own environment, which the programs it starts inherit.
#include <optional>
#include <string>

namespace testsupport {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);
std::optional<std::string> GetEnvironment(const std::string& name);

// Sets (or, with nullopt, removes) a variable for the object's lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

}  // namespace testsupport
