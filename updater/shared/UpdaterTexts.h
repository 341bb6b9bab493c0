#pragma once
// The texts the updater shows, in code page 936. Kept in one place so every
// message reads the same and the conversion from source text happens once.
#include <string>

namespace UpdaterTexts {

const std::string& WindowTitle();           // 自动更新
const std::string& DownloadingFormat();     // 正在下载 %s
const std::string& SizeFormat();            // 大小 %d KB  已下载 %d KB
const std::string& FailureFormat();         // 更新%s文件失败，%s
const std::string& DownloadFailedFormat();  // 下载 %s 文件失败
const std::string& MessageCaption();        // 提示
const std::string& DefaultErrorMsg();       // 请到 <web site> 下载最新版本

// Why a download failed, for the common causes; put after the item's name with CauseFormat.
const std::string& CauseFormat();        // %s（%s）
const std::string& CannotConnect();      // 无法连接服务器
const std::string& NameNotFound();       // 找不到服务器
const std::string& TimedOut();           // 连接超时
const std::string& ConnectionReset();    // 连接被重置
const std::string& CertificateFailed();  // 服务器证书验证失败
const std::string& DiskFull();           // 磁盘空间不足
const std::string& AccessDenied();       // 拒绝访问
const std::string& PathTooLong();        // 路径过长

// Default of [Download] site1 and the product web site named by DefaultErrorMsg.
extern const char* const kDefaultSiteUrl;
extern const char* const kProductWebSite;

}  // namespace UpdaterTexts
