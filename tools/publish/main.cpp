// quillarn-publish: writes an update site from a release folder.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/EntryTime.h"
#include "tools/publish/KeyFile.h"
#include "tools/publish/PublicationReport.h"
#include "tools/publish/Publisher.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/WriteFailure.h"

namespace {

// The three exit codes are repeated as numbers at the end of kHelp, so a change here has to be
// made there too.
constexpr int kPublished = 0;  // or nothing to change, or a dry run done
// Given by Failed for whatever reaches main as a std::exception without being a Refusal;
// WriteFailure is one of these.
constexpr int kFailed = 1;
// Shared by Usage and Refused: a script sees the same code for a mistyped option and for a release
// that was turned down.
constexpr int kRefused = 2;

// A raw string, printed exactly as it stands: the text starts right after the opening parenthesis
// so that no blank line comes first, and a closing parenthesis followed directly by a double quote
// inside it would end the string early. It states limits that are enforced elsewhere, such as the
// hour in SitePolicy::kShortestExpiry, and has to follow them when they change.
constexpr const char* kHelp =
    R"(Usage: quillarn-publish [options] <release-folder> <site-folder>
       quillarn-publish --new-key <private-key-file>
       quillarn-publish --help | --version

Writes an update site for the Quillarn updater from a release folder.

Options:
  --sign <file>      sign update.xml with this private key (see Signing)
  --unsigned         publish without a signature over a signed site, removing its
                     update.xml.sig (refused without this option)
  --expires <time>   the manifest expires at <time>: a UTC time of the exact form
                     YYYY-MM-DDThh:mm:ssZ, or a time from now such as +30d or +12h;
                     at least an hour ahead. Updaters that check signatures refuse the
                     manifest after that time, so a frozen site is noticed.
  --no-expiry        publish without an expiry over a site whose manifest has one
                     (refused without this option)
  --new-site         make the site folder when it does not exist (refused without
                     this option, so a mistyped folder never becomes a new site)
  --dry-run          print what publishing would add, change, keep and remove, and
                     write nothing
  --json             print the summary as one JSON object on standard output (also
                     when the publication is refused or fails), warnings included

Names are taken from the release folder as UTF-8 and may be Chinese: update.xml
declares UTF-8, and package entries carry the UTF-8 flag (general purpose bit 11).
The updater asks for an item at the escapes of its UTF-8 name (and, after a 404, of
its code page 936 name) and writes it under its UTF-8 name.

What the site gets:
  * every plain file at the top of the release folder, copied as it is;
  * every top-level folder as a package "<folder>.zip" holding that folder's tree.
    The updater unpacks it into the folder named after the package (the name without
    ".zip"), so the entries are relative to the folder: "bin/", "bin/tool", ...
    Folders come before the files in them, names are sorted; files nested in
    sub-folders belong to their top-level folder's package. The same contents always
    give the same package bytes: each entry's mode is 0644, or 0755 for folders and
    files the owner may execute, less the write bits when the owner may not write
    (the rest of a checkout's modes comes from its umask), and every entry carries
    the same modification time, $SOURCE_DATE_EPOCH when it is set (seconds since 1970,
    from 1980 to 2038; CI takes the last commit's time) and 1980-01-01T00:00:00Z
    otherwise;
  * update.xml, written last and atomically, describing every item:

      <?xml version="1.0" encoding="UTF-8"?>
      <manifest serial="1767225600" expires="2026-06-30T00:00:00Z">
        <velmora>
          <item name="bin.zip" size="1234" key="0123456789abcdef0123456789abcdef" sha256="..."/>
          ...
          <removed name="old.txt" size="52" key="..." sha256="..."/>
        </velmora>
      </manifest>

    name = the item's name on the site, size = its size in bytes, key = the MD5 digest
    of the file as the site serves it (32 lower-case hexadecimal digits), sha256 = the
    SHA-256 digest of the same bytes (64 lower-case hexadecimal digits). Items are
    sorted by name. serial only ever grows: the site's previous serial plus one, or the
    current time in seconds (Unix time) when that is larger. expires is written only
    with --expires;
  * a <removed> element, after the items, for every item of the site's previous
    manifest that the release no longer has (letter case ignored), with the size and
    digests it had; its file is deleted from the site once the new update.xml is in
    place. A removal stays listed in later manifests until an item of that name
    returns, so players who skipped a publication learn of it. Updaters read only the
    <item> elements, so an updater that knows no removals passes these by;
  * with --sign, update.xml.sig: one line, the base64 text of the 64-byte Ed25519
    signature over the exact bytes of update.xml. It is put in place just before
    update.xml.

Only what changed is written. An item whose site file is the one the current
manifest lists and holds the same contents (for a package: the same entry names,
bytes and modes, whatever its entry times) is kept as it is, with its digest, so
players do not fetch it again. When nothing would change (the same items, removals,
expiry and signing key) the site is left as it is and keeps its serial; a new expiry
or another key makes a new manifest with a new serial. Every publication prints one
line per item (added, changed, kept, removed) and one for update.xml; warnings go to
standard error.

Signing:
  --new-key <file>   writes a new Ed25519 private key (PKCS#8 PEM, mode 0600; an
                     existing file is never overwritten) and prints its public key
                     text, base64 of the 32 raw key bytes, for Quillarn.INI:
                       [Security]
                       PublicKey=<public key text>[,<another for key rotation>]
  --sign <file>      signs update.xml with that private key. The file must be the
                     owner's only (no read or write for group or others), else nothing
                     is published. openssl can make and check the same files:
                       openssl genpkey -algorithm ED25519 -out key.pem
                       openssl pkeyutl -sign -rawin -inkey key.pem -in update.xml | base64 -w0

Items are written into a private folder inside the site folder and renamed into
place, so a site being served never shows a half-written file. Files of the site that
no manifest named are left alone.

Refused (the updater would refuse or mis-install them), with exit code 2 and no manifest:
  * names that are empty, start with '/' or '\', contain a colon or a ".." component;
  * site names over 31 characters (for a package: "<folder>.zip"), counted as the
    updater keeps them: in code page 936 (GBK), where a Chinese character takes two;
  * names with characters that break a download address (space # ? % " < > ^ ` { | }),
    control characters or backslashes; paths inside a package over 259 bytes of UTF-8
    (a Chinese character takes three);
  * names that are not UTF-8, or that have no GBK form (a character outside code page
    936, such as an emoji or a Korean syllable): the updater could not name the file;
  * a plain file named *.zip (the updater would unpack it), a file named update.xml or
    update.xml.sig, two site names that differ only in letter case;
  * symbolic links and other special files anywhere in the release;
  * a file or package of 4 GiB or more (sizes are 32-bit), a package of more than
    65535 entries;
  * a signing key file that others may read or write, or that holds no Ed25519 key;
    an --expires time of another form, in the past or less than an hour ahead;
    a SOURCE_DATE_EPOCH that is not a number of seconds from 1980 to 2038;
  * a site folder that does not exist (without --new-site), an unsigned publication
    over a signed site (without --unsigned), one without an expiry over a site whose
    manifest has one (without --no-expiry).

A folder whose name holds a '.' (such as "a.b") is published with a warning: the
updater records its version under "a.b" but looks it up under "a", so every update
run fetches it again.

Exit codes: 0 published, nothing to change, dry run done or key written; 1 the site
or key could not be written; 2 refused or bad usage.
)";

// Handles a command line that could not be parsed. Everything goes to standard error, and no JSON
// is printed even if --json was among the arguments, because parsing ended before there was a
// CommandLine to ask. The short usage text names the same options as kHelp, so a new option
// belongs in both.
int Usage(const std::string& problem) {
    std::cerr << "quillarn-publish: " << problem << '\n'
              << "usage: quillarn-publish [--sign <key> | --unsigned] [--expires <time> | --no-expiry] [--new-site]\n"
              << "                        [--dry-run] [--json] <release-folder> <site-folder>\n"
              << "       quillarn-publish --new-key <key>   (--help explains)\n";
    return kRefused;
}

// The public key text alone on standard output, so that scripts can take it as it is.
void NewKey(const std::string& file) {
    // The key is created before anything is printed: if Create throws, standard output stays empty
    // and main's handlers report that no key was written.
    const std::string publicKey = publish::KeyFile::Create(file);
    // The explanation goes to standard error, which leaves the key text as the only line on the
    // other stream.
    std::cerr << "quillarn-publish: wrote the private key " << file
              << " (keep it secret); its public key for [Security] PublicKey=:\n";
    std::cout << publicKey << '\n';
}

// Carries the parsed command line over into PublishOptions, runs the Publisher and prints what it
// returns. It has no error path of its own: an exception from any step leaves through main's
// handlers, which choose the message and the exit code.
void Publish(const publish::CommandLine& line) {
    publish::PublishOptions options;
    // keyFile serves two commands: here it is a key to read, in NewKey the file to create. The key
    // is loaded before the Publisher exists, so an exception from Load ends the run before the
    // site is touched.
    if (line.sign) options.signingKey = publish::KeyFile::Load(line.keyFile);
    options.allowUnsigned = line.allowUnsigned;
    // Still the text as it was typed, such as +30d; nothing in this function resolves or checks
    // it.
    options.expires = line.expires;
    options.allowNoExpiry = line.allowNoExpiry;
    options.newSite = line.newSite;
    options.dryRun = line.dryRun;
    // getenv returns a null pointer when the variable is not set, so Choose has to accept null as
    // well as text. The environment is read here and the result passed on as an option.
    options.entryTime = publish::EntryTime::Choose(std::getenv(publish::EntryTime::kVariable));
    // options is moved from and must not be used after this line. The report below is printed only
    // when Publish returns, so a refused or failed run never prints a summary of success.
    const publish::Publication publication = publish::Publisher(line.release, line.site, std::move(options)).Publish();
    // Warnings go to standard error with or without --json, so standard output holds nothing but
    // the report and can be piped into a parser.
    for (const std::string& warning : publication.warnings)
        std::cerr << "quillarn-publish: warning: " << warning << '\n';
    if (line.json)
        publish::PublicationReport::PrintJson(publication, std::cout);
    else
        publish::PublicationReport::PrintText(publication, std::cout);
}

// Reports all the problems of a refusal at once, one line each, so that they can be mended in one
// go. Two problems give three lines on standard error, the third saying that nothing was done, and
// exit code 2. newKey changes only that last line.
int Refused(const std::vector<std::string>& problems, bool newKey, bool json) {
    for (const std::string& problem : problems) std::cerr << "quillarn-publish: refused: " << problem << '\n';
    std::cerr << (newKey ? "quillarn-publish: no key was written\n"
                         : "quillarn-publish: nothing was published; no manifest was written\n");
    // The JSON object is added to the lines above, not printed in their place: people read one
    // stream, scripts the other.
    if (json) publish::PublicationReport::PrintRefusedJson(problems, std::cout);
    return kRefused;
}

// The counterpart of Refused for a single error text. For a publication it says only that no
// manifest was written, not that nothing was published: items are renamed into place before
// update.xml, so some may already be on the site when a later step fails.
int Failed(const std::string& error, bool newKey, bool json) {
    std::cerr << "quillarn-publish: error: " << error << '\n'
              << (newKey ? "quillarn-publish: no key was written\n" : "quillarn-publish: no manifest was written\n");
    if (json) publish::PublicationReport::PrintFailedJson(error, std::cout);
    return kFailed;
}

}  // namespace

// Parses first, then runs one action, each step in its own try block, because a parsing error is
// answered with the usage text and a later one with a report. The functions above return codes or
// throw and do not call exit, so the exit code is always decided by a return in main.
int main(int argc, char** argv) {
    // Declared outside both try blocks because the handlers of the second one still read
    // line.json.
    publish::CommandLine line;
    try {
        line = publish::CommandLine::Parse(argc, argv);
    } catch (const publish::UsageError& problem) {
        return Usage(problem.what());
    }
    // Worked out before the second try block so that its handlers can tell whether a key or a
    // publication was being written.
    const bool newKey = line.action == publish::CommandLine::Action::newKey;
    try {
        if (line.action == publish::CommandLine::Action::help)
            std::cout << kHelp;
        else if (line.action == publish::CommandLine::Action::version)
            std::cout << "quillarn-publish " << QUILLARN_VERSION << '\n';
        else if (newKey)
            NewKey(line.keyFile);
        else
            Publish(line);
        // Every action that returns without throwing ends here, help and version included, so a
        // dry run or a publication with nothing to change exits with 0 as well.
        return kPublished;
    } catch (const publish::Refusal& refusal) {
        // Handlers are tried from top to bottom, so this one has to stay above the general one; a
        // Refusal that is also a std::exception would otherwise exit with 1 and lose its list of
        // problems.
        return Refused(refusal.Problems(), newKey, line.json);
    } catch (const std::exception& failure) {
        // Takes what is left, from a WriteFailure to a standard library error such as
        // std::bad_alloc, and passes on only its text.
        return Failed(failure.what(), newKey, line.json);
    }
}
