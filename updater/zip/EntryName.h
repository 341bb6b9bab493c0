#pragma once
// The name of an archive entry as this system keeps names (code page 936), from the bytes the
// archive stores. An entry marked as UTF-8 (general purpose bit 11), or one that carries Info-ZIP's
// Unicode path field (tag 0x7075) whose checksum matches the stored name, has a UTF-8 name; any
// other entry's name is code page 936, as the Windows tools of this market write it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

constexpr uint32_t kZipUtf8NameFlag = 0x0800;

// nullopt when the name is UTF-8 but has no code page 936 form (or is not valid UTF-8); such an
// entry cannot be named here, and is refused rather than written under another name.
std::optional<std::string> EntryNameText(std::string_view stored, uint32_t generalFlags,
                                         std::span<const uint8_t> centralExtraField);
