#pragma once
// The texts the updater shows, in code page 936. Kept in one place so every
// message reads the same and the conversion from source text happens once.
#include <string>

namespace UpdaterTexts {

const std::string& WindowTitle();          // 自动更新
const std::string& DownloadingFormat();    // 正在下载 %s
const std::string& SizeFormat();           // 大小 %d KB  已下载 %d KB
const std::string& FailureFormat();        // 更新%s文件失败，%s
const std::string& DownloadFailedFormat(); // 下载 %s 文件失败
const std::string& MessageCaption();       // 提示
const std::string& DefaultErrorMsg();      // 请到 <web site> 下载最新版本

// Default of [Download] site1 and the product web site named by DefaultErrorMsg.
extern const char* const kDefaultSiteUrl;
extern const char* const kProductWebSite;

}  // namespace UpdaterTexts
