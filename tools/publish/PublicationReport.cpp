#include "tools/publish/PublicationReport.h"

#include <sstream>

#include "tools/publish/JsonWriter.h"

namespace publish {

namespace {

using State = PublishedItem::State;

const char* StateName(State state) {
    switch (state) {
    case State::added:
        return "added";
    case State::changed:
        return "changed";
    case State::kept:
        return "kept";
    }
    return "";
}

std::string Digests(const ManifestItem& entry) {
    std::string text = "  " + std::to_string(entry.size) + " bytes";
    return text + (entry.sha256.empty() ? "  key " + entry.key : "  sha256 " + entry.sha256);
}

void ItemLine(const PublishedItem& item, std::ostream& out) {
    std::string state = StateName(item.state);
    state.resize(8, ' ');
    out << state << ' ' << item.entry.name;
    if (item.described) {
        out << Digests(item.entry);
        if (!item.entry.chunks.empty()) out << "  chunk index " << item.entry.chunks;
    } else if (item.kind == ReleaseItem::Kind::package)
        out << "  (package; built when published)";
    out << '\n';
}

void EntryObject(JsonWriter& json, const ManifestItem& entry, const char* kind, bool described) {
    json.BeginObject().Key("name").String(entry.name);
    if (kind) json.Key("kind").String(kind);
    if (described) {
        json.Key("size").Number(entry.size).Key("key").String(entry.key);
        if (!entry.sha256.empty()) json.Key("sha256").String(entry.sha256);
        if (!entry.chunks.empty())
            json.Key("chunks").String(entry.chunks).Key("chunksSha256").String(entry.chunksSha256);
    }
    json.EndObject();
}

void ItemArray(JsonWriter& json, const Publication& publication, State state) {
    json.Key(StateName(state)).BeginArray();
    for (const PublishedItem& item : publication.items) {
        if (item.state != state) continue;
        EntryObject(json, item.entry, item.kind == ReleaseItem::Kind::package ? "package" : "file", item.described);
    }
    json.EndArray();
}

void StringArray(JsonWriter& json, const char* key, const std::vector<std::string>& texts) {
    json.Key(key).BeginArray();
    for (const std::string& text : texts) json.String(text);
    json.EndArray();
}

}  // namespace

void PublicationReport::PrintText(const Publication& publication, std::ostream& out) {
    if (publication.dryRun) out << "dry run: nothing was written; publishing would do this:\n";
    for (const PublishedItem& item : publication.items) ItemLine(item, out);
    for (const ManifestItem& gone : publication.removed) out << "removed  " << gone.name << Digests(gone) << '\n';
    out << ManifestLine(publication) << '\n';
}

std::string PublicationReport::ManifestLine(const Publication& publication) {
    std::ostringstream line;
    const bool dry = publication.dryRun;
    line << "update.xml: ";
    if (publication.siteChanged) {
        line << (dry ? "would be written" : "written") << " with serial " << publication.serial;
        if (publication.previousSerial) line << " (was " << *publication.previousSerial << ")";
    } else {
        line << (dry ? "would stay as it is" : "unchanged, nothing was written") << " (serial " << publication.serial
             << ")";
    }
    line << "; " << publication.Count(State::added) << " added, " << publication.Count(State::changed) << " changed, "
         << publication.Count(State::kept) << " kept, " << publication.removed.size() << " removed";
    if (!publication.earlierRemovals.empty())
        line << " (and " << publication.earlierRemovals.size() << " removed earlier, still listed)";
    line << "; " << (publication.expires.empty() ? "no expiry" : "expires " + publication.expires) << "; ";
    if (publication.publicKey)
        line << "signed with public key " << *publication.publicKey;
    else
        line << "not signed";
    if (publication.signatureRemoved)
        line << (dry ? " (update.xml.sig would be removed)" : " (update.xml.sig removed)");
    return line.str();
}

void PublicationReport::PrintJson(const Publication& publication, std::ostream& out) {
    JsonWriter json(out);
    json.BeginObject().Key("outcome").String(publication.dryRun ? "dry run" : "published");
    json.Key("site").String(publication.site.string());
    json.Key("siteChanged").Bool(publication.siteChanged);
    json.Key("serial").Number(publication.serial);
    json.Key("previousSerial");
    publication.previousSerial ? json.Number(*publication.previousSerial) : json.Null();
    json.Key("expires");
    publication.expires.empty() ? json.Null() : json.String(publication.expires);
    json.Key("signed").Bool(publication.publicKey.has_value());
    json.Key("publicKey");
    publication.publicKey ? json.String(*publication.publicKey) : json.Null();
    json.Key("signatureRemoved").Bool(publication.signatureRemoved);
    for (State state : {State::added, State::changed, State::kept}) ItemArray(json, publication, state);
    json.Key("removed").BeginArray();
    for (const ManifestItem& gone : publication.removed) EntryObject(json, gone, nullptr, true);
    json.EndArray();
    StringArray(json, "earlierRemovals", publication.earlierRemovals);
    StringArray(json, "warnings", publication.warnings);
    json.EndObject();
    out << '\n';
}

void PublicationReport::PrintRefusedJson(const std::vector<std::string>& problems, std::ostream& out) {
    JsonWriter json(out);
    json.BeginObject().Key("outcome").String("refused");
    StringArray(json, "problems", problems);
    json.EndObject();
    out << '\n';
}

void PublicationReport::PrintFailedJson(const std::string& error, std::ostream& out) {
    JsonWriter json(out);
    json.BeginObject().Key("outcome").String("failed").Key("error").String(error).EndObject();
    out << '\n';
}

}  // namespace publish
