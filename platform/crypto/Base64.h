#pragma once
// Base64 (RFC 4648, with padding) for key and signature texts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crypto {

std::string Base64Encode(const void* data, std::size_t size);

// Strict: only the standard alphabet, padding in place, length a multiple of four.
// Blanks and line ends around the text are ignored. nullopt for anything else, the
// empty text included (no key or signature is empty).
std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text);

}  // namespace crypto
