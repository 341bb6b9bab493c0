#pragma once
// Everything a run takes from the program's place and its settings file, read once when the
// run is prepared: the folders, the update site, how requests introduce themselves and which
// authorities and keys they trust.
#include <string>
#include <vector>

#include "platform/net/HttpGet.h"
#include "platform/net/SessionOptions.h"
#include "updater/fetch/RetryPolicy.h"
#include "updater/settings/AppContext.h"

struct RunSettings {
    std::string exePath;      // the running program
    std::string settingsPath;  // its settings file
    std::string appDir;       // its folder, ending with a separator
    std::string siteUrl;      // the update site's base address: a scheme in front, "/" behind
    // Every update site in the order they are tried: siteUrl ([Download] site1) first, then the
    // mirrors site2 ... site9 as given, each in the same form as siteUrl and none twice.
    std::vector<std::string> siteUrls;
    std::string installDir;   // where items are installed: the program folder
    std::string tempDir;      // the download folder: appDir + [Setup] TempDir, no separator added
    std::string agent;        // the program's name, sent with every request
    std::string extraCaFile;  // [Security] CaFile as a full path; empty when not set
    std::string publicKeys;   // [Security] PublicKey: the manifest's trusted keys, when any
    // The keys of [Security] this updater does not know, as written: a misspelled PublicKey
    // must not pass unseen.
    std::vector<std::string> unknownSecurityKeys;
    net::Timeouts manifestTimeouts;
    net::SessionOptions sessionOptions;  // the items' session, extraCaFile included
    // [Download] Transfers: items in flight at once (1: one after another). Over HTTP/2 they
    // share one connection; over HTTP/1.1 at most 6 connections are open to a site.
    int transfers = kDefaultTransfers;
    fetch::RetryLimits retryLimits;

    static constexpr int kDefaultTransfers = 64;
    static constexpr int kMostTransfers = 64;

    static RunSettings Read(const AppContext& context);

    // The running program's file name (an item of that name is its next copy).
    std::string OwnProgramName() const;
    // The run log beside the program.
    std::string LogPath() const;
};
