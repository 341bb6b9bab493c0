// The fetch of one queued item into the download folder.
#include "updater/fetch/ItemFetch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "platform/fs/FileStat.h"
#include "platform/fs/Path.h"
#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"
#include "platform/text/Text.h"
#include "updater/digest/DigestingWriter.h"
#include "updater/fetch/ItemAddress.h"
#include "updater/fetch/PartialDownload.h"
#include "updater/item/UpdateItem.h"
#include "updater/rules/PathLimit.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kBlockSize = 8192;
constexpr unsigned kMinimumBody = 22;
constexpr unsigned kOpenContext = 1;
constexpr unsigned kOpenFlags = 0x04000001;  // ascii transfer type, no cache write
// A smaller file is fetched whole again rather than continued: its record would cost every
// item a write and a rename of its own, more than continuing could ever save.
constexpr std::uint32_t kSmallestContinued = 256 * 1024;

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    return text;
}

// Any failure that is neither the network's nor a file's: a refused body, a digest
// that does not match.
struct DownloadRefused {};

// Fills the buffer as far as the body allows: a block is whole unless the body ends.
unsigned ReadBlock(net::HttpFile& file, unsigned char* buffer, unsigned size) {
    unsigned total = 0;
    while (total < size) {
        const unsigned got = file.Read(buffer + total, size - total);
        if (got == 0) break;
        total += got;
    }
    return total;
}

bool IsErrorPage(const unsigned char* block, unsigned size) {
    static const char html[] = "<html>";
    static const char doctype[] = "<!DOCTYPE HTML PUBLIC";
    auto startsWith = [&](const char* tag, std::size_t length) {
        return size >= length && std::memcmp(block, tag, length) == 0;
    };
    return size < kMinimumBody || startsWith(html, sizeof html - 1) || startsWith(doctype, sizeof doctype - 1);
}

// The length of a kept file; 0 when there is none (or it cannot be read).
std::uint64_t FileLength(const std::string& path) {
    fs::File file;
    if (!file.Open(path, fs::File::modeRead | fs::File::shareDenyNone)) return 0;
    try {
        return file.GetLength();
    } catch (const fs::FileException&) {
        return 0;
    }
}

// Whether a reply to a range request is exactly the rest of the kept file: 206, starting at the
// first byte not kept, running to the end of a file of the recorded length.
bool ContinuesAt(const net::HttpFile& reply, std::uint64_t start, std::uint64_t total) {
    if (reply.StatusCode() != 206) return false;
    const std::optional<net::ContentRange> range = reply.GetContentRange();
    if (!range || range->first != start || range->last + 1 != total || range->completeLength != total) return false;
    const std::optional<std::uint32_t> length = reply.ContentLength();
    return !length || *length == total - start;
}

}  // namespace

ItemFetch::ItemFetch(UpdateItem& item, const Place& place, net::Session& session, const AbortSignal& abort,
                     RunLog& log)
    : m_item(item),
      m_place(place),
      m_session(session),
      m_abort(abort),
      m_log(log),
      m_localPath(place.tempDir + "/" + item.place.localPath) {}

ItemFetch::Outcome ItemFetch::Run(const Listener& listener) {
    Outcome outcome;
    try {
        listener.attempt();
        Attempt attempt = Fetch(listener, true);
        if (attempt == Attempt::continuedButWrong) {
            // The kept part was not the item's after all: once more from the first byte.
            m_log.Printf("item %s: the continued file does not match the manifest's digests, fetching it whole",
                         m_item.szName);
            listener.attempt();
            attempt = Fetch(listener, false);
        }
        if (attempt == Attempt::cancelled) {
            outcome.kind = Outcome::Kind::cancelled;
            return outcome;
        }
        m_item.bDone = 1;
        outcome.kind = Outcome::Kind::verified;
        outcome.download = std::move(m_verified);
        return outcome;
    } catch (const net::NetworkException& e) {
        // The box gets the short text; the library's own, Detail(), is for the run log.
        outcome.failure = FailureText::OfNetwork(e, m_item.szName);
        m_log.Printf("item %s failed: %s", m_item.szName, outcome.failure->Detail().c_str());
    } catch (const fs::FileException& e) {
        outcome.failure = FailureText::OfFile(e, m_item.szName);
        m_log.Printf("item %s failed: %s", m_item.szName, outcome.failure->Detail().c_str());
    } catch (...) {
        outcome.failure = FailureText::DownloadFailed(m_item.szName);
    }
    outcome.kind = Outcome::Kind::failed;
    return outcome;
}

std::unique_ptr<net::HttpFile> ItemFetch::OpenWhole(const std::string& address) {
    return m_session.OpenUrl(address, kOpenContext, kOpenFlags);
}

// Asks for the item, or for the rest of it when an earlier run kept a part that may be
// continued; keptLength is the number of kept bytes the reply continues (0: it is the whole).
std::unique_ptr<net::HttpFile> ItemFetch::OpenItem(const std::string& address, std::uint64_t& keptLength) {
    keptLength = 0;
    const std::optional<PartialDownload> kept =
        m_localPath.size() < rules::kMaxPath ? PartialDownload::Load(m_localPath) : std::nullopt;
    const std::uint64_t keptSize = kept ? kept->ResumableLength(address, m_item.strKey, FileLength(m_localPath)) : 0;
    if (keptSize == 0) return OpenWhole(address);

    auto reply = m_session.OpenUrl(address, kOpenContext, kOpenFlags, net::RangeRequest{keptSize, kept->validator});
    if (ContinuesAt(*reply, keptSize, kept->total)) {
        m_log.Printf("item %s: continuing at byte %llu of %llu", m_item.szName, static_cast<unsigned long long>(keptSize),
                     static_cast<unsigned long long>(kept->total));
        keptLength = keptSize;
        return reply;
    }
    const long status = reply->StatusCode();
    if (status == 200) {
        // The item changed, or the site does not serve parts: this is the whole file.
        m_log.Printf("item %s: the site sent the whole file instead of the rest", m_item.szName);
        return reply;
    }
    // Neither the rest nor the whole (a range the site got wrong, 416): ask plainly.
    m_log.Printf("item %s: the site did not continue at byte %llu (status %ld), fetching it whole", m_item.szName,
                 static_cast<unsigned long long>(keptSize), status);
    reply->Close();
    return OpenWhole(address);
}

ItemFetch::Attempt ItemFetch::Fetch(const Listener& listener, bool mayContinue) {
    const auto started = std::chrono::steady_clock::now();
    // The standard address first, the code page 936 one after a 404; address is the one that answered.
    const ItemAddress itemAddress(m_place.siteUrl, m_item.szName);
    std::string address;

    std::uint64_t keptLength = 0;
    std::unique_ptr<net::HttpFile> httpFile = itemAddress.Open(
        [&](const std::string& at) {
            return mayContinue ? OpenItem(at, keptLength) : OpenWhole(at);
        },
        address, m_log);
    const bool continuing = keptLength > 0;
    const std::optional<std::uint32_t> announced = httpFile->ContentLength();
    const bool lengthKnown = continuing || announced.has_value();
    // The whole file's length, also when only its rest comes.
    const std::uint32_t length = static_cast<std::uint32_t>(keptLength) + announced.value_or(0);

    unsigned char buffer[kBlockSize];
    unsigned got = ReadBlock(*httpFile, buffer, kBlockSize);
    // A continuation's first bytes lie inside the file: the body test was passed by its start.
    if (!continuing && IsErrorPage(buffer, got)) {
        m_log.Printf("item %s refused: status %ld, an empty or error page (%u bytes)", m_item.szName,
                     httpFile->StatusCode(), got);
        throw DownloadRefused{};
    }

    if (m_localPath.size() >= rules::kMaxPath) throw fs::FileException(fs::FileException::badPath, -1, m_localPath);
    // A name with a folder part lands in the same folder below the download folder.
    if (std::strpbrk(m_item.szLocalName, "/\\") != nullptr) EnsurePathExists(fs::RemoveFileSpec(m_localPath).c_str());
    // A file that starts over loses its record first: no record may ever describe other bytes.
    if (!continuing) PartialDownload::Forget(m_localPath);
    fs::File localFile;
    fs::FileException openError;
    // Others may read the file meanwhile (the digests read back what they fall behind on), but
    // nobody else may write it.
    const unsigned mode = fs::File::modeCreate | fs::File::modeReadWrite | fs::File::shareDenyWrite |
                          (continuing ? unsigned(fs::File::modeNoTruncate) : 0u);
    if (!localFile.Open(m_localPath, mode, &openError)) throw openError;
    std::uint32_t received = 0;
    if (continuing) {
        // The rest goes behind exactly the kept bytes: a file that changed length meanwhile
        // then fails its digest and is fetched whole.
        localFile.SetLength(keptLength);
        localFile.Seek(static_cast<std::int64_t>(keptLength), fs::File::begin);
        received = static_cast<std::uint32_t>(keptLength);
        listener.progress(length, received);
    } else if (announced && *announced >= kSmallestContinued && httpFile->StatusCode() == 200) {
        const std::string validator = PartialDownload::ValidatorOf(httpFile->ETag(), httpFile->LastModified());
        if (!validator.empty()) PartialDownload{address, m_item.strKey, validator, length}.Save(m_localPath);
    }

    // The digests are worked out while the blocks arrive, over the very bytes of the file; a
    // continued file's kept part is digested from the disk meanwhile.
    DigestingWriter writer(localFile, m_localPath, received, !m_item.strSha256.empty());
    writer.Append(buffer, got);
    received += got;
    for (;;) {
        // Without an announced length the file bar measures what has arrived.
        listener.progress(lengthKnown ? length : received, received);
        if ((lengthKnown && received >= length) || m_abort.IsRaised()) break;
        // Each block is read straight into the writer's chunk: no copy on the way.
        const std::span<std::uint8_t> room = writer.Room();
        got = ReadBlock(*httpFile, room.data(), static_cast<unsigned>(std::min<std::size_t>(kBlockSize, room.size())));
        if (got == 0) break;
        writer.Commit(got);
        received += got;
    }
    if (m_abort.IsRaised()) {
        writer.Flush();  // the part and its record stay for the next run
        httpFile->Close();
        return Attempt::cancelled;
    }
    const DigestingWriter::Digests digests = writer.Finish();
    // The close reports what the disk could not store after all (full disk, quota): such
    // a file must fail here, before it can count as verified.
    localFile.Close();
    httpFile->Close();

    // Whatever happens now, this file is whole: nothing is left to continue.
    PartialDownload::Forget(m_localPath);
    if (!digests.complete) {
        if (continuing) return Attempt::continuedButWrong;
        m_log.Printf("item %s refused: its bytes could not be read back for the digest", m_item.szName);
        throw DownloadRefused{};
    }
    if (!text::EqualsNoCase(digests.md5Hex, m_item.strKey)) {
        if (continuing) return Attempt::continuedButWrong;
        m_log.Printf("item %s refused: its MD5 does not match the manifest's key", m_item.szName);
        throw DownloadRefused{};
    }
    if (!m_item.strSha256.empty() && digests.sha256Hex != m_item.strSha256) {
        if (continuing) return Attempt::continuedButWrong;
        m_log.Printf("item %s refused: its SHA-256 does not match the manifest's", m_item.szName);
        throw DownloadRefused{};
    }
    m_log.Printf(
        "item %s received: %u bytes in %lld ms, verified", m_item.szName, received,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    if (continuing)
        m_log.Printf("item %s: %llu of those bytes were kept from an earlier run", m_item.szName,
                     static_cast<unsigned long long>(keptLength));
    if (const auto stat = fs::GetFileStat(m_localPath))
        // The key matched the received bytes' digest ignoring case: in lower case it is that digest.
        m_verified = VerifiedDownload{m_item.nIndex, *stat, LowerCase(m_item.strKey)};
    return Attempt::verified;
}
