#pragma once
// Who may read, write and run a file or folder this layer creates. Archives made on Unix-like
// hosts carry the nine permission bits of owner, group and others, and they are kept exactly
// where the system has such bits; a system without them keeps what it can express (read-only).
#include <cstdint>

namespace fs {

class Access {
public:
    // Whatever the system gives new files and folders by default (on POSIX systems: less the umask).
    static constexpr Access SystemDefault() { return Access(kDefault); }
    // Readable by everyone, written by the owner.
    static constexpr Access PublicFile() { return Access(0644); }
    // Read and written by the owner only (keys, secrets).
    static constexpr Access PrivateFile() { return Access(0600); }
    static constexpr Access ReadOnlyFile() { return Access(0444); }
    static constexpr Access PublicFolder() { return Access(0755); }
    // The permission bits of a Unix mode as an archive records them; type, set-id and sticky bits
    // are dropped.
    static constexpr Access FromUnixPermissions(std::uint32_t mode) { return Access(mode & 0777); }

    constexpr bool IsSystemDefault() const { return m_bits == kDefault; }
    // The nine permission bits (meaningless for SystemDefault()).
    constexpr std::uint32_t UnixPermissions() const { return m_bits & 0777; }
    constexpr bool OwnerMayWrite() const { return IsSystemDefault() || (m_bits & 0200) != 0; }

    constexpr bool operator==(const Access&) const = default;

private:
    static constexpr std::uint32_t kDefault = 0x10000;
    constexpr explicit Access(std::uint32_t bits) : m_bits(bits) {}

    std::uint32_t m_bits;
};

}  // namespace fs
