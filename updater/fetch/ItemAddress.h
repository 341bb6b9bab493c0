#pragma once
// Where an item is asked for on the update site. The web's standard address escapes the UTF-8
// bytes of the item's name; sites made for the reference system on a Chinese server know the
// item only under the escapes of its code page 936 bytes. For an ASCII name the two are one.
#include <string>
#include <string_view>

// The fetch asks at the standard address first and, when that answers 404 and the code page
// form differs, once more at the code page form.
class ItemAddress {
public:
    ItemAddress(const std::string& siteUrl, std::string_view name);

    // False for a name that has no form on the site or on disk.
    bool HasForm() const { return m_hasForm; }
    const std::string& Standard() const { return m_standard; }
    const std::string& CodePage() const { return m_codePage; }

private:
    std::string m_standard;
    std::string m_codePage;
    bool m_hasForm = false;
};
