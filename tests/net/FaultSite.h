#pragma once
// The shared test site with the fault routes the network tests ask for by address:
//   /ok                 200 "hello"
//   /status/<n>         status n, body "status <n>"
//   /body/<n>           n bytes of MakeBody with Content-Length
//   /chunked/<n>        n bytes of MakeBody, chunked (no Content-Length)
//   /drip/<pieces>/<ms> pieces x 100 bytes of MakeBody, one piece every <ms> milliseconds
//   /cut/<n>            announces n bytes, sends half of them and closes the connection
//   /silent             never answers until the site stops
//   /silent-body        headers (Content-Length 1000), then nothing until the site stops
//   /redirect?to=<url>  302 to the url
//   /redirect-with-body 302 to /ok with a body of its own
//   /echo/<rest>        the path as the server decoded it
#include "tests/support/TestSite.h"

namespace nettest {

using testsupport::MakeBody;

class FaultSite : public testsupport::TestSite {
public:
    FaultSite();
};

}  // namespace nettest
