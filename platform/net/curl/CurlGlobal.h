#pragma once

namespace net::detail {

// libcurl's process-wide set-up, done once whichever thread asks first.
void EnsureCurlGlobalInit();

}  // namespace net::detail
