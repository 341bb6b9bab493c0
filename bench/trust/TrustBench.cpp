// The manifest's signature check, on a manifest of 10,000 items as the release tool
// writes them: it runs before anything is parsed, at every lobby start (target < 5 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "updater/trust/ManifestTrust.h"

namespace {

std::string LargeManifest(int items) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest serial=\"1797444000\">\n  <velmora>\n";
    // A row takes about 160 characters, so snprintf never truncates it here.
    char line[320];
    for (int i = 0; i < items; ++i) {
        // The products are unsigned, so they wrap modulo 2^32 instead of overflowing, and the
        // widths pad them with zeros: row 1 gets a key of 24 zeros followed by 9e3779b1.
        std::snprintf(line, sizeof line,
                      "    <item name=\"data/f%05d.dat\" size=\"%d\" key=\"%032x\" sha256=\"%064x\"/>\n", i, 4096 + i,
                      i * 2654435761u, i * 40503u);
        xml += line;
    }
    return xml + "  </velmora>\n</manifest>\n";
}

void BM_SignatureCheckOfLargeManifest(benchmark::State& state) {
    // Building, signing and encoding happen before the loop, so only CheckSignature is timed.
    const std::string manifest = LargeManifest(int(state.range(0)));
    const auto key = crypto::Ed25519PrivateKey::Generate();
    const auto signature = key.Sign(manifest);
    const auto publicKey = key.PublicKey();
    const ManifestTrust trust(crypto::Base64Encode(publicKey.data(), publicKey.size()), "unused");
    const std::string signatureText = crypto::Base64Encode(signature.data(), signature.size());
    for (auto _ : state) {
        auto refusal = trust.CheckSignature(manifest, signatureText);
        // A refusal marks the run as failed, so the time of a rejected signature is not reported
        // as a result.
        if (refusal) state.SkipWithError(refusal->c_str());
        benchmark::DoNotOptimize(refusal);
    }
    // Widened before multiplying: at about 1.6 MB a manifest, the total passes 2^31 after some
    // 1,340 iterations.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(manifest.size()));
    state.counters["manifest_bytes"] = double(manifest.size());
}
BENCHMARK(BM_SignatureCheckOfLargeManifest)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
