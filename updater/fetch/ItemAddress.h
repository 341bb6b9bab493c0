#pragma once
// Where an item is asked for on the update site. The web's standard address escapes the UTF-8
// bytes of the item's name; sites made for the reference system on a Chinese server know the
// item only under the escapes of its code page 936 bytes. For an ASCII name the two are one.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpFile.h"

class RunLog;

class ItemAddress {
public:
    // Raised by Open for a name that has no form on the site or on disk.
    struct NoForm {};

    ItemAddress(const std::string& siteUrl, std::string_view name);

    bool HasForm() const { return m_hasForm; }
    const std::string& Standard() const { return m_standard; }
    const std::string& CodePage() const { return m_codePage; }

    using Opener = std::function<std::unique_ptr<net::HttpFile>(const std::string& address)>;

    // Asks at the standard address; when that answers 404 and the code page form differs, asks
    // there once more. Returns the reply that decided, with its address in `used`, and says in
    // the log which one it was. Throws NoForm (logged) without asking anything when the name has
    // no form; whatever open throws passes through.
    std::unique_ptr<net::HttpFile> Open(const Opener& open, std::string& used, RunLog& log) const;

private:
    std::string m_name;
    std::string m_standard;
    std::string m_codePage;
    bool m_hasForm = false;
};
