#include "updater/fetch/ItemAddress.h"

#include <optional>

#include "platform/net/AddressText.h"
#include "platform/text/Text.h"
#include "updater/item/ItemName.h"
#include "updater/shared/RunLog.h"

namespace {

constexpr long kNotFound = 404;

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
    : m_name(name), m_codePage(siteUrl + EscapeCodePageBytes(name)) {
    const std::optional<std::string> utf8 = text::ToUtf8Strict(name);
    m_hasForm = utf8 && !ItemName::LostInConversion(name);
    m_standard = siteUrl + net::EscapeAddressBytes(utf8.value_or(std::string(name)));
}

std::unique_ptr<net::HttpFile> ItemAddress::Open(const Opener& open, std::string& used, RunLog& log) const {
    if (!m_hasForm) {
        log.Printf("item %s refused: its name has a character that code page 936 cannot hold", m_name.c_str());
        throw NoForm{};
    }
    used = m_standard;
    std::unique_ptr<net::HttpFile> reply = open(m_standard);
    if (m_codePage == m_standard) return reply;
    if (reply->StatusCode() != kNotFound) {
        log.Printf("item %s: asked for at its UTF-8 address, status %ld", m_name.c_str(), reply->StatusCode());
        return reply;
    }
    reply->Close();
    reply.reset();
    used = m_codePage;
    reply = open(m_codePage);
    log.Printf("item %s: its UTF-8 address answered 404, asked for at its code page 936 address, status %ld",
               m_name.c_str(), reply->StatusCode());
    return reply;
}
