/*
 * Holds the updater's texts as UTF-8 literals and hands each out converted, through a function
 * that keeps the result in a local static. Callers get a reference to that one string, which stays
 * valid until the program's statics are destroyed. The two site addresses are plain constants and
 * skip the conversion.
 */
#include "updater/shared/UpdaterTexts.h"

#include "platform/text/Text.h"

namespace UpdaterTexts {

// Already in the form SiteUrl::Normalize produces, so it passes through unchanged when site1 is
// missing.
const char* const kDefaultSiteUrl = "http://update.orrinvale.example/velmora/";
const char* const kProductWebSite = "http://www.orrinvale.example/";

// Each text is converted once, on first use, and never changed afterwards.
#define QUILLARN_TEXT(name, utf8)                              \
    const std::string& name() {                                \
        static const std::string value = text::FromUtf8(utf8); \
        return value;                                          \
    }

QUILLARN_TEXT(WindowTitle, "自动更新")
QUILLARN_TEXT(DownloadingFormat, "正在下载 %s ")
QUILLARN_TEXT(SizeFormat, "大小 %d KB  已下载 %d KB")
QUILLARN_TEXT(FailureFormat, "更新%s文件失败，%s")
QUILLARN_TEXT(DownloadFailedFormat, "下载 %s 文件失败")
QUILLARN_TEXT(MessageCaption, "提示")
QUILLARN_TEXT(CauseFormat, "%s（%s）")
QUILLARN_TEXT(CannotConnect, "无法连接服务器")
QUILLARN_TEXT(NameNotFound, "找不到服务器")
QUILLARN_TEXT(TimedOut, "连接超时")
QUILLARN_TEXT(ConnectionReset, "连接被重置")
QUILLARN_TEXT(CertificateFailed, "服务器证书验证失败")
QUILLARN_TEXT(DiskFull, "磁盘空间不足")
QUILLARN_TEXT(AccessDenied, "拒绝访问")
QUILLARN_TEXT(PathTooLong, "路径过长")

#undef QUILLARN_TEXT

const std::string& DefaultErrorMsg() {
    // The address is joined in before the conversion, so the stored sentence is complete.
    static const std::string value = text::FromUtf8(std::string("请到") + kProductWebSite + "下载最新版本");
    return value;
}

}  // namespace UpdaterTexts
