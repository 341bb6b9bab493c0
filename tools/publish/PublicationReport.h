#pragma once
// The summary of a publication: one line per item (added, changed, kept, removed) and one for
// update.xml, for people; or the same as one JSON object for CI (--json). Warnings are part of the
// JSON object; in text they go wherever the caller prints them.
#include <ostream>
#include <string>
#include <vector>

#include "tools/publish/Publication.h"

namespace publish {

class PublicationReport {
public:
    static void PrintText(const Publication& publication, std::ostream& out);
    static void PrintJson(const Publication& publication, std::ostream& out);
    // A publication that did not happen, in the same JSON form: outcome "refused" with every
    // problem, or "failed" with the error.
    static void PrintRefusedJson(const std::vector<std::string>& problems, std::ostream& out);
    static void PrintFailedJson(const std::string& error, std::ostream& out);

private:
    static std::string ManifestLine(const Publication& publication);
};

}  // namespace publish
