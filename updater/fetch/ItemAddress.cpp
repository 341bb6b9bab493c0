#include "updater/fetch/ItemAddress.h"

#include <optional>

#include "platform/net/AddressText.h"
#include "platform/text/Text.h"
#include "updater/item/ItemName.h"

namespace {

// The escapes of the name's code page 936 bytes. Both bytes of a double-byte character are
// escaped: the second may be 0x5C, which is no backslash there.
std::string EscapeCodePageBytes(std::string_view name) {
    std::string escaped;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool pair = text::IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
        if (pair) {
            escaped += text::Format("%%%02X%%%02X", static_cast<unsigned char>(name[i]),
                                    static_cast<unsigned char>(name[i + 1]));
            ++i;
        } else {
            escaped += net::EscapeAddressBytes(name.substr(i, 1));
        }
    }
    return escaped;
}

}  // namespace

ItemAddress::ItemAddress(const std::string& siteUrl, std::string_view name)
    : m_codePage(siteUrl + EscapeCodePageBytes(name)) {
    const std::optional<std::string> utf8 = text::ToUtf8Strict(name);
    m_hasForm = utf8 && !ItemName::LostInConversion(name);
    m_standard = siteUrl + net::EscapeAddressBytes(utf8.value_or(std::string(name)));
}
