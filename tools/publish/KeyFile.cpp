/*
 * Creates and loads Ed25519 private key files and gives the public half as Base64 text. Creating
 * writes the PEM text under a temporary name in the target's folder and then moves it into place;
 * loading checks the file's type and mode before reading and parsing it. Refusal reports a state
 * on disk that rules the request out, WriteFailure a write that went wrong.
 */
#include "tools/publish/KeyFile.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/crypto/Base64.h"
#include "platform/fs/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/WriteFailure.h"

namespace publish {

namespace stdfs = std::filesystem;

namespace {

// Permissions of rw-r--r-- come out as 0644.
std::string OctalMode(stdfs::perms perms) {
    std::ostringstream text;
    text << '0' << std::oct << static_cast<unsigned>(perms & stdfs::perms::all);
    return text.str();
}

// The random part keeps runs apart: for key.pem a name could be .key.pem.1a2b.new.
std::string TemporaryName(const stdfs::path& file) {
    std::random_device random;
    std::ostringstream name;
    name << '.' << file.filename().string() << '.' << std::hex << random() << ".new";
    return name.str();
}

// Written beside the target with the private mode from the start, then renamed into place only
// if nothing is there yet, so neither a half-written key nor someone else's file is ever left.
void WritePrivately(const stdfs::path& file, const std::string& text) {
    // A bare file name has no parent path, so the current folder stands in.
    const stdfs::path folder = file.has_parent_path() ? file.parent_path() : stdfs::path(".");
    const std::optional<fs::Folder> opened = fs::Folder::Open(folder.string());
    if (!opened) throw Refusal({file.string() + ": the folder " + folder.string() + " does not exist"});
    const std::string temporary = TemporaryName(file);
    fs::OutputFile output = opened->CreateNewFile(temporary, fs::Access::PrivateFile());
    // Closing counts as part of writing, so an error that shows only then also prevents the move.
    const bool written = output.IsOpen() && output.Write(text.data(), text.size()) && output.Close();
    if (!written) {
        // Taken before the cleanup, whose own calls could replace the last error.
        const std::string reason = fs::LastErrorText();
        fs::RemoveFile((folder / temporary).string());
        throw WriteFailure("cannot write " + file.string() + ": " + reason);
    }
    if (!fs::MovePath((folder / temporary).string(), file.string(), 0)) {
        const fs::Error moveError = fs::LastError();
        const std::string reason = fs::LastErrorText();
        fs::RemoveFile((folder / temporary).string());
        // Reached when a file appeared after the early check in Create; the move has the final
        // say.
        if (moveError == fs::Error::exists)
            throw Refusal({file.string() + ": the file exists already; a key file is never overwritten"});
        throw WriteFailure("cannot write " + file.string() + ": " + reason);
    }
}

}  // namespace

std::string KeyFile::Create(const stdfs::path& file) {
    std::error_code error;
    // symlink_status does not follow links, so even a link that points nowhere counts as an
    // existing file.
    if (stdfs::exists(stdfs::symlink_status(file, error)))
        throw Refusal({file.string() + ": the file exists already; a key file is never overwritten"});
    const crypto::Ed25519PrivateKey key = crypto::Ed25519PrivateKey::Generate();
    WritePrivately(file, key.ToPem());
    return PublicKeyText(key);
}

crypto::Ed25519PrivateKey KeyFile::Load(const stdfs::path& file) {
    std::error_code error;
    // Unlike the check in Create, this follows links, so the type and mode are those of the
    // target.
    const stdfs::file_status status = stdfs::status(file, error);
    if (error || !stdfs::is_regular_file(status)) throw Refusal({file.string() + ": no private key file there"});
    const stdfs::perms others = stdfs::perms::group_all | stdfs::perms::others_all;
    // Any bit for group or others is enough to refuse: 0640 leaves 0040, while 0600 leaves
    // nothing.
    if ((status.permissions() & others) != stdfs::perms::none)
        throw Refusal({file.string() + ": the private key file may be read or written by others (mode " +
                       OctalMode(status.permissions()) + "); make it the owner's only: chmod 600 " + file.string()});
    std::ifstream input(file, std::ios::binary);
    if (!input) throw Refusal({file.string() + ": the private key file cannot be read"});
    const std::string pem((std::istreambuf_iterator<char>(input)), {});
    std::optional<crypto::Ed25519PrivateKey> key = crypto::Ed25519PrivateKey::FromPem(pem);
    if (!key) throw Refusal({file.string() + ": not an Ed25519 private key in PEM form"});
    return *key;
}

std::string KeyFile::PublicKeyText(const crypto::Ed25519PrivateKey& key) {
    // An Ed25519 public key has 32 bytes, which make 44 Base64 characters.
    const crypto::Ed25519PublicKey publicKey = key.PublicKey();
    return crypto::Base64Encode(publicKey.data(), publicKey.size());
}

}  // namespace publish
