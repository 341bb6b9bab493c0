#pragma once
// What a download that may not finish leaves beside its file in the download folder, so that
// a later run can ask the site for the rest instead of the whole: the address and key of the
// item, the validator the site gave for its bytes (for If-Range), and the whole length.
// Kept in "<file>.part-info", replaced in one step; removed once the file is verified, and
// whenever the file starts over. It only ever saves bytes: the digest check still decides
// whether a continued file is the item.
#include <cstdint>
#include <optional>
#include <string>

class PartialDownload {
public:
    std::string address;      // the item's full address
    std::string key;          // the manifest's digest text for the item
    std::string validator;    // a strong entity tag, or a Last-Modified date
    std::uint64_t total = 0;  // the whole file's length

    static std::string SidePath(const std::string& localPath);

    // The record beside the file; nullopt when there is none or it cannot be read.
    static std::optional<PartialDownload> Load(const std::string& localPath);
    // Writes the record beside the file, replacing any older one in one step; false when it
    // could not (nothing is then kept, and the file simply cannot be continued).
    bool Save(const std::string& localPath) const;
    static void Forget(const std::string& localPath);

    // The validator to keep from a reply: a strong entity tag (a weak one cannot guard a range),
    // else the Last-Modified date; empty when neither is usable.
    static std::string ValidatorOf(const std::string& etag, const std::string& lastModified);

    // How many kept bytes of a file of fileLength bytes can be continued for this item: all of
    // them when the record is about the same address and key and the file is not yet whole;
    // 0 otherwise.
    std::uint64_t ResumableLength(const std::string& itemAddress, const std::string& itemKey,
                                  std::uint64_t fileLength) const;
};
