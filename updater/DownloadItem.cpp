// The download of one queued item into the download folder, with the window's
// labels and bars kept current block by block.
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "platform/fs/Path.h"
#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "updater/CUpdateDlg.h"
#include "updater/digest/StreamDigest.h"
#include "updater/FailureText.h"
#include "updater/ItemName.h"
#include "updater/UpdaterTexts.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kBlockSize = 8192;
constexpr unsigned kMinimumBody = 22;
constexpr unsigned kOpenContext = 1;
constexpr unsigned kOpenFlags = 0x04000001;  // ascii transfer type, no cache write
constexpr std::size_t kMaxPath = 260;

// Any failure that is neither the network's nor a file's: a refused body, a digest
// that does not match.
struct DownloadRefused {};

// Fills the buffer as far as the body allows: a block is whole unless the body ends.
unsigned ReadBlock(net::HttpFile& file, unsigned char* buffer, unsigned size)
{
    unsigned total = 0;
    while (total < size) {
        const unsigned got = file.Read(buffer + total, size - total);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool IsErrorPage(const unsigned char* block, unsigned size)
{
    static const char html[] = "<html>";
    static const char doctype[] = "<!DOCTYPE HTML PUBLIC";
    auto startsWith = [&](const char* tag, std::size_t length) {
        return size >= length && std::memcmp(block, tag, length) == 0;
    };
    return size < kMinimumBody || startsWith(html, sizeof html - 1) || startsWith(doctype, sizeof doctype - 1);
}

}  // namespace

int CUpdateDlg::DownloadItem(UpdateItem* item)
{
    if (item == nullptr || m_pSession == nullptr)
        return -1;

    std::unique_ptr<net::HttpFile> httpFile;
    fs::File localFile;
    auto closeAll = [&] {
        if (httpFile) {
            httpFile->Close();
            httpFile.reset();
        }
        localFile.Abort();
    };
    m_nState = kStateOpening;
    const auto started = std::chrono::steady_clock::now();

    try {
        httpFile = m_pSession->OpenUrl(m_strSiteUrl + item->szName, kOpenContext, kOpenFlags);
        const std::optional<std::uint32_t> announced = httpFile->ContentLength();
        const std::uint32_t length = announced.value_or(0);

        unsigned char buffer[kBlockSize];
        unsigned got = ReadBlock(*httpFile, buffer, kBlockSize);
        if (IsErrorPage(buffer, got)) {
            m_log.Printf("item %s refused: status %ld, an empty or error page (%u bytes)", item->szName,
                         httpFile->StatusCode(), got);
            throw DownloadRefused{};
        }

        m_nState = kStateFirstBlock;
        ReportDownloadStatus(kStateFirstBlock, item->szName, length, 0);

        const std::string localPath = m_strTempDir + "/" + ItemName::ToLocalPath(item->szLocalName);
        if (localPath.size() >= kMaxPath)
            throw fs::FileException(fs::FileException::badPath, -1, localPath);
        // A name with a folder part lands in the same folder below the download folder.
        if (std::strpbrk(item->szLocalName, "/\\") != nullptr)
            EnsurePathExists(fs::RemoveFileSpec(localPath).c_str());
        fs::FileException openError;
        if (!localFile.Open(localPath, fs::File::modeCreate | fs::File::modeReadWrite, &openError))
            throw openError;

        // The digest is worked out while the blocks arrive, from the very bytes written.
        StreamDigest digest(!item->strSha256.empty());
        localFile.Write(buffer, got);
        digest.Append(buffer, got);
        std::uint32_t received = got;
        std::uint32_t runCount = m_nDownloaded + received;
        for (;;) {
            m_nDownloaded = runCount;
            if (!announced)
                m_nFileSize = received;  // the file bar then measures what has arrived
            m_nState = kStateBlockWritten;
            ReportDownloadStatus(kStateBlockWritten, item->szName, runCount, received);
            if ((announced && received >= length) || m_bAbort)
                break;
            got = ReadBlock(*httpFile, buffer, kBlockSize);
            if (got == 0)
                break;
            localFile.Write(buffer, got);
            digest.Append(buffer, got);
            received += got;
            runCount = m_nDownloaded + got;
        }
        FlushProgress();
        // The close reports what the disk could not store after all (full disk, quota): such
        // a file must fail here, before it can count as verified.
        if (!m_bAbort)
            localFile.Close();
        closeAll();

        if (m_bAbort) {
            ui::SendMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
            m_nState = kStateCancelled;
            return 2;
        }

        if (!text::EqualsNoCase(digest.FinishHex(), item->strKey)) {
            m_log.Printf("item %s refused: its MD5 does not match the manifest's key", item->szName);
            throw DownloadRefused{};
        }
        if (!item->strSha256.empty() && digest.Sha256Hex() != item->strSha256) {
            m_log.Printf("item %s refused: its SHA-256 does not match the manifest's", item->szName);
            throw DownloadRefused{};
        }
        m_log.Printf("item %s received: %u bytes in %lld ms, verified", item->szName, received,
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - started)
                                                .count()));

        NoteVerified(*item, localPath);
        item->bDone = 1;
        m_nState = kStateReceived;
        m_nFileSize = 0;
        return 0;
    } catch (const net::NetworkException& e) {
        closeAll();
        // The box gets the short text; the library's own, Detail(), is for the run log.
        const FailureText failure = FailureText::OfNetwork(e, item->szName);
        m_log.Printf("item %s failed: %s", item->szName, failure.Detail().c_str());
        return ReportDownloadFailure(failure.Shown());
    } catch (const fs::FileException& e) {
        closeAll();
        const FailureText failure = FailureText::OfFile(e, item->szName);
        m_log.Printf("item %s failed: %s", item->szName, failure.Detail().c_str());
        return ReportDownloadFailure(failure.Shown());
    } catch (...) {
        closeAll();
        return ReportDownloadFailure(FailureText::DownloadFailed(item->szName).Shown());
    }
}

int CUpdateDlg::ReportDownloadFailure(const std::string& detail)
{
    m_nState = kStateFailed;
    // The platform's descriptions are cut where a 512-character buffer would cut them.
    const std::string shownDetail = text::TruncateCp936(detail, 511);
    const std::string message =
        text::Format(UpdaterTexts::FailureFormat().c_str(), shownDetail.c_str(), ErrorMsg().c_str());
    // Once the window is gone the program is ending: there is nobody left to tell.
    const ui::Hwnd owner = m_hWnd;
    if (owner != 0)
        ui::MessageBox(owner, message, UpdaterTexts::MessageCaption(), ui::MB_ICONINFORMATION | ui::MB_OK);
    ui::SendMessage(owner, ui::WM_CLOSE, 0, 0);
    return 1;
}

std::string CUpdateDlg::ErrorMsg() const
{
    return m_context.GetProfileString("messages", "ErrorMsg", UpdaterTexts::DefaultErrorMsg());
}

void CUpdateDlg::ReportDownloadStatus(int code, const char* name, std::uint32_t runCount, std::uint32_t fileCount)
{
    if (code == kStateFirstBlock) {
        // The file bar's new range travels with the item's figures (the window applies it with
        // them), so the start of an item costs no wait for the window; the last item's final
        // figures were shown when it ended.
        m_nFileSize = runCount;
    } else if (code == kStateBlockWritten) {
        // Left for the window instead of sent: a synchronous hand-over per 8 KiB block
        // would cost the worker and the UI thread a thread switch each.
        DownloadProgress progress;
        std::strncpy(progress.name, name, sizeof progress.name - 1);
        progress.fileSize = m_nFileSize;
        progress.fileReceived = fileCount;
        progress.runReceived = runCount;
        m_progress.Publish(progress);
    }
}

void CUpdateDlg::FlushProgress() { ui::SendMessage(m_hWnd, WM_APPLYPROGRESS, 0, 0); }

void CUpdateDlg::ApplyPendingProgress()
{
    const std::optional<DownloadProgress> progress = m_progress.Take();
    if (!progress)
        return;
    // Without an announced length the file size grows with every block, and the bar's range with it.
    const auto fileRange = ui::LParam(progress->fileSize >> 10);
    if (m_progressFile.SendMessage(ui::PBM_GETRANGE, 0, 0) != fileRange)
        m_progressFile.SendMessage(ui::PBM_SETRANGE32, 0, fileRange);
    m_staticFile.SetWindowText(text::Format(UpdaterTexts::DownloadingFormat().c_str(), progress->name));
    m_staticSize.SetWindowText(text::Format(UpdaterTexts::SizeFormat().c_str(), int(progress->fileSize >> 10),
                                            int(progress->fileReceived >> 10)));
    m_progressFile.SendMessage(ui::PBM_SETPOS, progress->fileReceived >> 10, 0);
    m_progressTotal.SendMessage(ui::PBM_SETPOS, progress->runReceived >> 10, 0);
}
