// The download of one queued item into the download folder, with the window's
// labels and bars kept current block by block.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "platform/fs/Path.h"
#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "updater/CUpdateDlg.h"
#include "updater/FailureText.h"
#include "updater/ItemAddress.h"
#include "updater/PartialDownload.h"
#include "updater/UpdaterTexts.h"
#include "updater/digest/DigestingWriter.h"
#include "updater/rules/PathLimit.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kBlockSize = 8192;
constexpr unsigned kMinimumBody = 22;
constexpr unsigned kOpenContext = 1;
constexpr unsigned kOpenFlags = 0x04000001;  // ascii transfer type, no cache write
// A smaller file is fetched whole again rather than continued: its record would cost every
// item a write and a rename of its own, more than continuing could ever save.
constexpr std::uint32_t kSmallestContinued = 256 * 1024;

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

int CUpdateDlg::DownloadItem(UpdateItem* item) {
    if (item == nullptr || m_pSession == nullptr) return -1;

    m_nState = kStateOpening;
    const std::uint32_t runBefore = m_nDownloaded;
    try {
        FetchOutcome outcome = FetchItem(*item, true);
        if (outcome == FetchOutcome::continuedButWrong) {
            // The kept part was not the item's after all: once more from the first byte, and the
            // run's figures without what the failed attempt counted.
            m_log.Printf("item %s: the continued file does not match the manifest's digests, fetching it whole",
                         item->szName);
            m_nDownloaded = runBefore;
            m_nState = kStateOpening;
            outcome = FetchItem(*item, false);
        }
        if (outcome == FetchOutcome::cancelled) {
            ui::SendWindowMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
            m_nState = kStateCancelled;
            return 2;
        }
        item->bDone = 1;
        m_nState = kStateReceived;
        m_nFileSize = 0;
        return 0;
    } catch (const net::NetworkException& e) {
        // The box gets the short text; the library's own, Detail(), is for the run log.
        const FailureText failure = FailureText::OfNetwork(e, item->szName);
        m_log.Printf("item %s failed: %s", item->szName, failure.Detail().c_str());
        return ReportDownloadFailure(failure.Shown());
    } catch (const fs::FileException& e) {
        const FailureText failure = FailureText::OfFile(e, item->szName);
        m_log.Printf("item %s failed: %s", item->szName, failure.Detail().c_str());
        return ReportDownloadFailure(failure.Shown());
    } catch (...) {
        return ReportDownloadFailure(FailureText::DownloadFailed(item->szName).Shown());
    }
}

// Asks for the item, or for the rest of it when an earlier run kept a part that may be
// continued; keptLength is the number of kept bytes the reply continues (0: it is the whole).
std::unique_ptr<net::HttpFile> CUpdateDlg::OpenItem(const std::string& address, const UpdateItem& item,
                                                    const std::string& localPath, std::uint64_t& keptLength) {
    keptLength = 0;
    const std::optional<PartialDownload> kept =
        localPath.size() < rules::kMaxPath ? PartialDownload::Load(localPath) : std::nullopt;
    const std::uint64_t keptSize = kept ? kept->ResumableLength(address, item.strKey, FileLength(localPath)) : 0;
    if (keptSize == 0) return m_pSession->OpenUrl(address, kOpenContext, kOpenFlags);

    auto reply = m_pSession->OpenUrl(address, kOpenContext, kOpenFlags, net::RangeRequest{keptSize, kept->validator});
    if (ContinuesAt(*reply, keptSize, kept->total)) {
        m_log.Printf("item %s: continuing at byte %llu of %llu", item.szName, static_cast<unsigned long long>(keptSize),
                     static_cast<unsigned long long>(kept->total));
        keptLength = keptSize;
        return reply;
    }
    const long status = reply->StatusCode();
    if (status == 200) {
        // The item changed, or the site does not serve parts: this is the whole file.
        m_log.Printf("item %s: the site sent the whole file instead of the rest", item.szName);
        return reply;
    }
    // Neither the rest nor the whole (a range the site got wrong, 416): ask plainly.
    m_log.Printf("item %s: the site did not continue at byte %llu (status %ld), fetching it whole", item.szName,
                 static_cast<unsigned long long>(keptSize), status);
    reply->Close();
    return m_pSession->OpenUrl(address, kOpenContext, kOpenFlags);
}

CUpdateDlg::FetchOutcome CUpdateDlg::FetchItem(UpdateItem& item, bool mayContinue) {
    const auto started = std::chrono::steady_clock::now();
    // The standard address first, the code page 936 one after a 404; address is the one that answered.
    const ItemAddress itemAddress(m_strSiteUrl, item.szName);
    std::string address;
    const std::string localPath = m_strTempDir + "/" + item.place.localPath;
    const std::uint32_t runBase = m_nDownloaded;

    std::uint64_t keptLength = 0;
    std::unique_ptr<net::HttpFile> httpFile = itemAddress.Open(
        [&](const std::string& at) {
            return mayContinue ? OpenItem(at, item, localPath, keptLength)
                               : m_pSession->OpenUrl(at, kOpenContext, kOpenFlags);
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
        m_log.Printf("item %s refused: status %ld, an empty or error page (%u bytes)", item.szName,
                     httpFile->StatusCode(), got);
        throw DownloadRefused{};
    }

    m_nState = kStateFirstBlock;
    ReportDownloadStatus(kStateFirstBlock, item.szName, length, 0);

    if (localPath.size() >= rules::kMaxPath) throw fs::FileException(fs::FileException::badPath, -1, localPath);
    // A name with a folder part lands in the same folder below the download folder.
    if (std::strpbrk(item.szLocalName, "/\\") != nullptr) EnsurePathExists(fs::RemoveFileSpec(localPath).c_str());
    // A file that starts over loses its record first: no record may ever describe other bytes.
    if (!continuing) PartialDownload::Forget(localPath);
    fs::File localFile;
    fs::FileException openError;
    // Others may read the file meanwhile (the digests read back what they fall behind on), but
    // nobody else may write it.
    const unsigned mode = fs::File::modeCreate | fs::File::modeReadWrite | fs::File::shareDenyWrite |
                          (continuing ? unsigned(fs::File::modeNoTruncate) : 0u);
    if (!localFile.Open(localPath, mode, &openError)) throw openError;
    std::uint32_t received = 0;
    if (continuing) {
        // The rest goes behind exactly the kept bytes: a file that changed length meanwhile
        // then fails its digest and is fetched whole.
        localFile.SetLength(keptLength);
        localFile.Seek(static_cast<std::int64_t>(keptLength), fs::File::begin);
        received = static_cast<std::uint32_t>(keptLength);
        m_nDownloaded = runBase + received;
        ReportDownloadStatus(kStateBlockWritten, item.szName, m_nDownloaded, received);
    } else if (announced && *announced >= kSmallestContinued && httpFile->StatusCode() == 200) {
        const std::string validator = PartialDownload::ValidatorOf(httpFile->ETag(), httpFile->LastModified());
        if (!validator.empty()) PartialDownload{address, item.strKey, validator, length}.Save(localPath);
    }

    // The digests are worked out while the blocks arrive, over the very bytes of the file; a
    // continued file's kept part is digested from the disk meanwhile.
    DigestingWriter writer(localFile, localPath, received, !item.strSha256.empty());
    writer.Append(buffer, got);
    received += got;
    std::uint32_t runCount = runBase + received;
    for (;;) {
        m_nDownloaded = runCount;
        if (!lengthKnown) m_nFileSize = received;  // the file bar then measures what has arrived
        m_nState = kStateBlockWritten;
        ReportDownloadStatus(kStateBlockWritten, item.szName, runCount, received);
        if ((lengthKnown && received >= length) || m_bAbort) break;
        // Each block is read straight into the writer's chunk: no copy on the way.
        const std::span<std::uint8_t> room = writer.Room();
        got = ReadBlock(*httpFile, room.data(), static_cast<unsigned>(std::min<std::size_t>(kBlockSize, room.size())));
        if (got == 0) break;
        writer.Commit(got);
        received += got;
        runCount = runBase + received;
    }
    FlushProgress();
    if (m_bAbort) {
        writer.Flush();  // the part and its record stay for the next run
        httpFile->Close();
        return FetchOutcome::cancelled;
    }
    const DigestingWriter::Digests digests = writer.Finish();
    // The close reports what the disk could not store after all (full disk, quota): such
    // a file must fail here, before it can count as verified.
    localFile.Close();
    httpFile->Close();

    // Whatever happens now, this file is whole: nothing is left to continue.
    PartialDownload::Forget(localPath);
    if (!digests.complete) {
        if (continuing) return FetchOutcome::continuedButWrong;
        m_log.Printf("item %s refused: its bytes could not be read back for the digest", item.szName);
        throw DownloadRefused{};
    }
    if (!text::EqualsNoCase(digests.md5Hex, item.strKey)) {
        if (continuing) return FetchOutcome::continuedButWrong;
        m_log.Printf("item %s refused: its MD5 does not match the manifest's key", item.szName);
        throw DownloadRefused{};
    }
    if (!item.strSha256.empty() && digests.sha256Hex != item.strSha256) {
        if (continuing) return FetchOutcome::continuedButWrong;
        m_log.Printf("item %s refused: its SHA-256 does not match the manifest's", item.szName);
        throw DownloadRefused{};
    }
    m_log.Printf(
        "item %s received: %u bytes in %lld ms, verified", item.szName, received,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    if (continuing)
        m_log.Printf("item %s: %llu of those bytes were kept from an earlier run", item.szName,
                     static_cast<unsigned long long>(keptLength));
    NoteVerified(item, localPath);
    return FetchOutcome::verified;
}

int CUpdateDlg::ReportDownloadFailure(const std::string& detail) {
    m_nState = kStateFailed;
    // The platform's descriptions are cut where a 512-character buffer would cut them.
    const std::string shownDetail = text::TruncateCp936(detail, 511);
    const std::string message =
        text::Format(UpdaterTexts::FailureFormat().c_str(), shownDetail.c_str(), ErrorMsg().c_str());
    // Once the window is gone the program is ending: there is nobody left to tell.
    const ui::Hwnd owner = m_hWnd;
    if (owner != 0)
        ui::ShowMessageBox(owner, message, UpdaterTexts::MessageCaption(), ui::MB_ICONINFORMATION | ui::MB_OK);
    ui::SendWindowMessage(owner, ui::WM_CLOSE, 0, 0);
    return 1;
}

void CUpdateDlg::ReportInstallFailure(const std::vector<std::string>& packageNames) {
    std::string names;
    for (const std::string& name : packageNames) names += (names.empty() ? "" : " ") + name;
    const std::string shown = text::TruncateCp936(names, 511);
    const std::string message = text::Format(UpdaterTexts::FailureFormat().c_str(), shown.c_str(), ErrorMsg().c_str());
    const ui::Hwnd owner = m_hWnd;
    if (owner != 0)
        ui::ShowMessageBox(owner, message, UpdaterTexts::MessageCaption(), ui::MB_ICONINFORMATION | ui::MB_OK);
}

std::string CUpdateDlg::ErrorMsg() const {
    return m_context.GetProfileString("messages", "ErrorMsg", UpdaterTexts::DefaultErrorMsg());
}

void CUpdateDlg::ReportDownloadStatus(int code, const char* name, std::uint32_t runCount, std::uint32_t fileCount) {
    if (code == kStateFirstBlock) {
        // The file bar's new range travels with the item's figures (the window applies it with
        // them), so the start of an item costs no wait for the window; the last item's final
        // figures were shown when it ended.
        m_nFileSize = runCount;
    } else if (code == kStateBlockWritten) {
        // Left for the window instead of sent: a synchronous hand-over per 8 KiB block
        // would cost the worker and the UI thread a thread switch each.
        DownloadProgress progress;
        const std::size_t length = std::min(std::strlen(name), sizeof progress.name - 1);
        std::memcpy(progress.name, name, length);
        progress.name[length] = '\0';
        progress.fileSize = m_nFileSize;
        progress.fileReceived = fileCount;
        progress.runReceived = runCount;
        m_progress.Publish(progress);
    }
}

void CUpdateDlg::FlushProgress() { ui::SendWindowMessage(m_hWnd, WM_APPLYPROGRESS, 0, 0); }

void CUpdateDlg::ApplyPendingProgress() {
    const std::optional<DownloadProgress> progress = m_progress.Take();
    if (!progress) return;
    // Without an announced length the file size grows with every block, and the bar's range with it.
    const auto fileRange = ui::LParam(progress->fileSize >> 10);
    if (m_progressFile.SendWindowMessage(ui::PBM_GETRANGE, 0, 0) != fileRange)
        m_progressFile.SendWindowMessage(ui::PBM_SETRANGE32, 0, fileRange);
    m_staticFile.SetCaption(text::Format(UpdaterTexts::DownloadingFormat().c_str(), progress->name));
    m_staticSize.SetCaption(text::Format(UpdaterTexts::SizeFormat().c_str(), int(progress->fileSize >> 10),
                                         int(progress->fileReceived >> 10)));
    m_progressFile.SendWindowMessage(ui::PBM_SETPOS, progress->fileReceived >> 10, 0);
    m_progressTotal.SendWindowMessage(ui::PBM_SETPOS, progress->runReceived >> 10, 0);
}
