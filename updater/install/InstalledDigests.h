#pragma once
// The digests the downloads worked out, kept for the next check: a file installed by this run
// is then not read again at the next lobby start.
#include <string>
#include <vector>

#include "updater/records/DigestCache.h"

struct UpdateItem;

// installDir: the program folder, ending with a separator. items: the queue, by index. Gives how
// many digests were kept.
std::size_t RecordInstalledDigests(const std::string& installDir, const std::vector<UpdateItem*>& items,
                            const std::vector<VerifiedDownload>& verified);
