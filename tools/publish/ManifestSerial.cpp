/*
 * Reads the serial from a manifest's root element with libxml2 and works out the next one from it
 * and the clock. Read reports any failure as nullopt, which Next turns into a warning rather than
 * an error.
 */
#include "tools/publish/ManifestSerial.h"

#include <libxml/parser.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "tools/publish/Refusal.h"
#include "updater/rules/ManifestClaims.h"

namespace publish {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

std::optional<std::uint64_t> ManifestSerial::Read(const std::filesystem::path& manifest) {
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadFile(reinterpret_cast<const char*>(manifest.u8string().c_str()),  // libxml2 takes UTF-8 names
                    nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) return std::nullopt;
    // xmlGetProp returns a copy that the caller owns, so the text is taken into a std::string
    // before xmlFree releases it.
    xmlChar* value = xmlGetProp(root, reinterpret_cast<const xmlChar*>("serial"));
    if (!value) return std::nullopt;
    const std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return rules::ParseSerial(text);
}

std::uint64_t ManifestSerial::Next(const std::filesystem::path& previousManifest, std::int64_t now,
                                   std::vector<std::string>& warnings) {
    // A negative time would turn into a huge unsigned number and use up the range of serials, so
    // it counts as 0.
    const std::uint64_t clock = now > 0 ? static_cast<std::uint64_t>(now) : 0;
    std::error_code error;
    if (!std::filesystem::exists(previousManifest, error)) return clock;
    const std::optional<std::uint64_t> previous = Read(previousManifest);
    if (!previous) {
        warnings.push_back(previousManifest.string() + " has no readable serial; the new serial is the current time");
        return clock;
    }
    // Adding one to the largest value would wrap round to 0.
    if (*previous == std::numeric_limits<std::uint64_t>::max())
        throw Refusal({previousManifest.string() + ": its serial is the largest possible; no later one exists"});
    // With the clock at 1700000000, a previous serial of 1700000000 gives 1700000001, and a
    // previous serial of 5 gives the clock.
    return std::max(*previous + 1, clock);
}

}  // namespace publish
