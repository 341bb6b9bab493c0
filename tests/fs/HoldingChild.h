#pragma once
// A second process that opens a file through fs::File with the given flags and holds it open
// until Release(), so share modes are seen between two processes. One implementation per OS.
#include <memory>
#include <string>

namespace fstest {

class HoldingChild {
public:
    HoldingChild(const std::string& path, unsigned flags);
    ~HoldingChild();
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    // Whether the child's open succeeded.
    bool Opened() const { return m_opened; }
    // Ends the child, closing its file.
    void Release();

private:
    struct Process;
    std::unique_ptr<Process> m_process;
    bool m_opened = false;
};

}  // namespace fstest
