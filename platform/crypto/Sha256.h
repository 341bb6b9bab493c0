#pragma once
// SHA-256 of a byte stream (the platform's accelerated implementation).
#include <cstddef>
#include <memory>
#include <string>

namespace crypto {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // 64 lower-case hexadecimal digits. The object starts over afterwards.
    std::string FinishHex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace crypto
