// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/CArgs.h"
#include "cli/CJsonOutput.h"
#include "core/CKeepLogLines.h"
#include "cli/CPlainRefdata.h"
#include "cli/CliCommand.h"
#include "core/CDataFile.h"
#include "core/CFileSetSwap.h"
#include "core/CSafeFile.h"
#include "core/CTextCodec.h"
#include "core/CUtility.h"
#include "doc/CVeskar5Doc.h"
#include "platform/CDownloader.h"
#include "refdata/CMinisign.h"
#include "refdata/CRefdataManifest.h"
#include "refdata/CRefdataUpdate.h"

namespace {

// "refdata update --check" when the server has something newer.
constexpr int kExitUpdateAvailable = 3;

// Drops every carriage return, so a report of "a" CR LF "b" CR LF prints as "a" LF "b" LF.
std::string UnixLines(std::string text) {
    std::erase(text, '\r');
    return text;
}

// One line on standard error per download; on a terminal it also counts the bytes as they come.
class CCliUpdateObserver : public IUpdateObserver {
public:
    // The progress callback is set only on a terminal; it captures this, so the observer must live
    // as long as the update's downloads.
    CCliUpdateObserver(CCliIo& io, CRefdataUpdate& update) : m_io(io) {
        if (!io.errIsTerminal) return;
        update.Downloader().SetProgress([this](uint64_t received, uint64_t total) {
            // A leading carriage return makes each call overwrite the line before; sizes are whole
            // KiB rounded down, 3000 bytes showing as 2 KiB.
            m_io.err << "\rdownloading " << m_file << ": " << received / 1024 << " KiB";
            // A total of 0 is taken as an unknown size and the "of" part is left out.
            if (total > 0) m_io.err << " of " << total / 1024 << " KiB";
            m_io.err.flush();
        });
    }
    void OnDownload(const std::string& fileName) override {
        // A progress line left open by the previous file is ended first; m_file is empty before
        // the first download, so nothing is added then.
        if (m_io.errIsTerminal && !m_file.empty()) m_io.err << "\n";
        // m_file is the name the progress callback shows.
        m_file = fileName;
        // On a terminal the line gets no newline so progress can rewrite it; otherwise each
        // download is one plain line.
        m_io.err << (m_io.errIsTerminal ? "\r" : "") << "downloading " << fileName
                 << (m_io.errIsTerminal ? "" : "\n");
        m_io.err.flush();
    }
    void OnProgress(int position) override {
        // Only position 4 acts here, closing an open progress line on a terminal.
        if (position == 4 && m_io.errIsTerminal && !m_file.empty()) m_io.err << "\n";
    }
    void OnFailure(const std::string& fileName, const std::string& reason) override {
        if (m_io.errIsTerminal && !m_file.empty()) m_io.err << "\n";
        // Clearing m_file keeps the next OnDownload or OnProgress from ending a line that is
        // already closed.
        m_file.clear();
        // An empty file name leaves the reason alone, without a name prefix.
        m_io.err << "veskar refdata update: " << (fileName.empty() ? "" : fileName + ": ") << reason << "\n";
    }

private:
    CCliIo& m_io;
    std::string m_file;
};

void PrintVersions(const CRefdataUpdate::SVersionCheck& check, std::ostream& out) {
    // One line per file, e.g. "checklist.dat: here 2, server 3 (newer: update)"; a flagged file
    // with no local version reads as one that cannot be loaded here.
    for (int f = 0; f < CRefdataUpdate::kFileCount; ++f) {
        const std::string& local = check.local[f];
        out << CRefdataUpdate::FileName(static_cast<CRefdataUpdate::EFile>(f)) << ": here "
            << (local.empty() ? "(none)" : local) << ", server "
            << (check.server[f].empty() ? "(none)" : check.server[f]);
        if (check.flags[f]) out << (local.empty() ? " (cannot be loaded here: update)" : " (newer: update)");
        out << "\n";
    }
    // The signature state is printed last, after every file.
    out << "signature: " << check.signature << "\n";
}

// Creates path with mode (never over an existing file) and writes text. FALSE with the reason.
bool WriteNewFile(const std::string& path, const std::string& text, mode_t mode, std::string& error) {
    // O_EXCL makes open fail when anything exists at path, so no file is ever replaced; mode
    // applies to the new file, less the umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // A short write counts as failure, and fsync makes sure the bytes are on disk before success
    // is answered.
    const bool ok =
        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    if (!ok) error = path + ": " + std::strerror(errno);
    close(fd);
    // The half-written file is removed so a retry can create it again despite O_EXCL.
    if (!ok) unlink(path.c_str());
    return ok;
}

// "--check --json": {"url", "updateNeeded", "files": [{"name", "local", "server", "update"}]}, a version
// null where there is none.
void PrintVersionsJson(const CRefdataUpdate::SVersionCheck& check, const std::string& baseUrl, std::ostream& out) {
    CJsonOutput::Json files = CJsonOutput::Json::array();
    const auto version = [](const std::string& v) { return v.empty() ? CJsonOutput::Json() : CJsonOutput::Json(v); };
    // Files are listed in EFile order, as in the text listing.
    for (int f = 0; f < CRefdataUpdate::kFileCount; ++f) {
        files.push_back({{"name", CRefdataUpdate::FileName(static_cast<CRefdataUpdate::EFile>(f))},
                         {"local", version(check.local[f])},
                         {"server", version(check.server[f])},
                         {"update", static_cast<bool>(check.flags[f])}});
    }
    CJsonOutput::Print(out, {{"url", baseUrl},
                             {"signature", check.signature},
                             {"updateNeeded", check.result == CRefdataUpdate::SVersionCheck::kUpdateNeeded},
                             {"files", files}});
}

} // namespace

int RefdataUpdate(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata update [--url URL] [--check [--json]]\n\n"
        "Asks the update server for ver.dat and compares its versions with those of checklist.dat,\n"
        "package.dat and filter.dat in the home folder, and of osprice.dat when the server has one;\n"
        "downloads each file that is newer on the server (or cannot be loaded here). All or nothing:\n"
        "every file is downloaded and must load (a checklist or package file without rows is refused)\n"
        "before any replaces the current one, and then all\n"
        "are put in place together; the files replaced stay as NAME.bak. A failed or interrupted update\n"
        "leaves the files as they were; an update started while another runs waits for it a moment,\n"
        "then is refused. Prints the update's report; progress and the reason for each file not\n"
        "updated go to standard error.\n\n"
        "  --url URL   the server's base URL (http://, https:// or file://); default: \"UpdateUrl\" in\n"
        "              VskSetting.ini, else the built-in address. \"UpdateTimeout\" there sets the seconds\n"
        "              one download may take (default 120).\n"
        "  --check     only compare the versions and print them: exit 0 when up to date, 3 when an\n"
        "              update is available.\n"
        "  --json      with --check, print the versions as JSON: {\"url\", \"signature\", \"updateNeeded\",\n"
        "              \"files\": [{\"name\", \"local\", \"server\", \"update\"}]}; a set refused for its\n"
        "              signature: {\"url\", \"signature\", \"error\"} (see veskar(1)).\n\n"
        "The set must be signed by its publisher: the server's refdata.sums (size and SHA-256 of each\n"
        "file, and a serial) needs a good minisign signature (refdata.sums.minisig) by a trusted key\n"
        "(share/veskar/keys/*.pub of the installation, or \"UpdatePublicKey\" in VskSetting.ini: a key\n"
        "file's path or the key's one-line form), a serial not below the installed set's, and every\n"
        "file downloaded must match it; otherwise nothing changes. A server without refdata.sums is\n"
        "refused unless \"UpdateRequireSignature=0\" is set. --check also prints the signature's state.\n\n"
        "Exit status: 0 done or nothing to do, 1 failure (no connection, no or bad signature, a file not\n"
        "updated), 2 usage.\n";
    // --url takes a value; --check and --json are flags.
    CArgs parsed(args, {"--url"}, {"--check", "--json"});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.Ok() || !parsed.Positional().empty()) {
        io.err << (parsed.Ok() ? std::string("veskar refdata update: takes no FILE") : parsed.Error()) << "\n\n"
               << usage;
        return kExitUsage;
    }
    // --json alone is refused since only the version check has a JSON form.
    if (parsed.Has("--json") && !parsed.Has("--check")) {
        io.err << "veskar refdata update: --json goes with --check (the update itself reports as text)\n\n" << usage;
        return kExitUsage;
    }
    const std::string given = parsed.ValueOr("--url", "");
    // ValueOr gives "" both when --url is absent and when its value is empty; Has tells the two
    // apart.
    if (parsed.Has("--url") && given.empty()) {
        io.err << "veskar refdata update: --url needs a URL\n";
        return kExitUsage;
    }
    std::string baseUrl, error;
    // Checking the URL needs libcurl too: a missing library is no fault of the URL given.
    if (!CDownloader::Available(error)) {
        io.err << "veskar refdata update: " << error << "\n";
        return kExitFailure;
    }
    // Without --url a bad address comes from the settings, so the setting file's path is added and
    // the exit is kExitFailure; a bad --url given is a usage error.
    if (!CRefdataUpdate::ResolveBaseUrl(given, baseUrl, error)) {
        io.err << "veskar refdata update: " << error
               << (given.empty() ? " (\"UpdateUrl\" in " + TheUtility().GetSettingPath() + ")" : std::string())
               << "\n";
        return given.empty() ? kExitFailure : kExitUsage;
    }

    CVeskar5Doc doc;
    CRefdataUpdate update(doc, baseUrl, TheUtility().GetProgramFolder());
    // CheckVersions fetches ver.dat and finds the signature's state; its result decides everything
    // below.
    const CRefdataUpdate::SVersionCheck check = update.CheckVersions();
    switch (check.result) {
    case CRefdataUpdate::SVersionCheck::kDownloadFailed:
        io.err << "veskar refdata update: " << CRefdataUpdate::kMsgNoConnection << " (" << baseUrl
               << "ver.dat: " << check.error << ")\n";
        return kExitFailure;
    case CRefdataUpdate::SVersionCheck::kOpenFailed:
        io.err << "veskar refdata update: " << CRefdataUpdate::kMsgVersionFileFailed << " (" << check.error
               << ")\n";
        return kExitFailure;
    case CRefdataUpdate::SVersionCheck::kUnsigned:
    case CRefdataUpdate::SVersionCheck::kBadSignature:
        // A refused signature still shows its state on standard output in --check modes, but the
        // exit is 1 even for --check, never 0 or 3.
        if (parsed.Has("--check") && parsed.Has("--json")) {
            CJsonOutput::Print(io.out, {{"url", baseUrl}, {"signature", check.signature}, {"error", check.error}});
        } else if (parsed.Has("--check")) {
            io.out << "signature: " << check.signature << "\n";
        }
        io.err << "veskar refdata update: " << check.error << "\nnothing was updated (the files are as they were)\n";
        return kExitFailure;
    // Every other result goes on; only kUpdateNeeded leads to an update.
    default: break;
    }
    const bool needed = check.result == CRefdataUpdate::SVersionCheck::kUpdateNeeded;
    if (parsed.Has("--check")) {
        if (parsed.Has("--json")) {
            PrintVersionsJson(check, baseUrl, io.out);
            // --check exits 3 when an update is needed and 0 when not, without downloading the
            // files.
            return needed ? kExitUpdateAvailable : kExitOk;
        }
        PrintVersions(check, io.out);
        if (!needed) io.out << CRefdataUpdate::kMsgUpToDate << "\n";
        return needed ? kExitUpdateAvailable : kExitOk;
    }
    if (!needed) {
        io.out << CRefdataUpdate::kMsgUpToDate << "\n";
        return kExitOk;
    }
    // The observer is made only now, so the ver.dat fetch above showed no progress.
    CCliUpdateObserver observer(io, update);
    // Run takes the per-file flags from the check, so only files marked newer or unloadable are
    // downloaded.
    const bool ok = update.Run(check.flags, &observer);
    // The report is printed whether Run succeeded or not.
    io.out << UnixLines(update.Report());
    io.out.flush();
    if (!ok) {
        io.err << "veskar refdata update: nothing was updated (the files are as they were)\n";
        return kExitFailure;
    }
    return kExitOk;
}

int RefdataPublish(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata publish PLAIN_DIR OUT_DIR [--sign SECRET_KEY]\n\n"
        "Packs checklist.txt, package.txt and filter.txt of PLAIN_DIR (plain UTF-8, as \"refdata pack\"\n"
        "reads them) into checklist.dat, package.dat and filter.dat in OUT_DIR (made when missing), checks\n"
        "that each loads as the program loads it, and writes ver.dat with their versions. osprice.txt\n"
        "(operating-system prices) is optional: when PLAIN_DIR has it, osprice.dat and a fourth version\n"
        "join them. Serve OUT_DIR with any static web server (or from a disk as file://) and point\n"
        "\"UpdateUrl\" at it.\n"
        "Nothing in OUT_DIR changes unless all the files load (a checklist or package without rows\n"
        "is refused); then they and ver.dat are put in place together, and a failed or interrupted\n"
        "publish leaves the site as it was. Two publishes to one OUT_DIR at once take turns.\n"
        "The files are scrambled with the home folder's key, which must be the clients' key.\n\n"
        "Beside them goes refdata.sums: each file's SHA-256, size and name, and a serial that grows with\n"
        "each publication. Clients take only a set whose refdata.sums carries a good signature:\n"
        "  --sign SECRET_KEY  sign it (refdata.sums.minisig) with a key of \"veskar refdata keygen\" or an\n"
        "                     unencrypted minisign key. Without --sign, sign OUT_DIR/refdata.sums yourself:\n"
        "                     minisign -S -s KEY -m OUT_DIR/refdata.sums\n";
    CArgs parsed(args, {"--sign"}, {});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.Ok() || parsed.Positional().size() != 2) {
        io.err << (parsed.Ok() ? std::string("veskar refdata publish: give PLAIN_DIR and OUT_DIR") : parsed.Error())
               << "\n\n"
               << usage;
        return kExitUsage;
    }
    // A slash is appended so names join directly: "site" becomes "site/" and checklist.dat lands
    // at "site/checklist.dat".
    const std::string plainDir = parsed.Positional()[0] + "/";
    const std::string outDir = parsed.Positional()[1] + "/";
    CMinisign::SSecretKey secret;
    const bool sign = parsed.Has("--sign");
    // The key is read and parsed before anything in OUT_DIR is touched, and its text is wiped on
    // both the failing and the good path.
    if (sign) {
        std::string text, error;
        const std::string keyPath = parsed.ValueOr("--sign", "");
        if (!CMinisign::Init(error) || !CUtility::ReadFileBytes(keyPath, text, error, true) ||
            !CMinisign::ParseSecretKey(text, secret, error)) {
            CMinisign::Wipe(text);
            io.err << "veskar refdata publish: " << keyPath << ": " << error << "\n";
            return kExitFailure;
        }
        CMinisign::Wipe(text);
    }
    std::error_code ec;
    // An error here is reported only if no directory results; an existing OUT_DIR is fine.
    std::filesystem::create_directories(outDir, ec);
    if (!std::filesystem::is_directory(outDir)) {
        io.err << "veskar refdata publish: cannot make " << outDir << (ec ? ": " + ec.message() : "") << "\n";
        return kExitFailure;
    }

    // Each file is staged beside its final name and loaded from there; only when all of them load do the
    // staged files and their ver.dat take their names, together (a reader of the site never sees files of
    // two versions, nor a ver.dat ahead of its files).
    CFileSetSwap swap(outDir);
    // No backups are kept of the files replaced in OUT_DIR.
    swap.KeepBackups(false);
    std::vector<std::string> names = CRefdataUpdate::AllNames();
    if (!swap.Begin(names)) {
        io.err << "veskar refdata publish: " << swap.Error() << "\n";
        return kExitFailure;
    }
    std::vector<std::string> versions;
    CRefdataManifest manifest;
    {
        // The previous refdata.sums in OUT_DIR sets the next serial; read and parse errors are
        // ignored, so without one the serial follows an empty manifest's.
        CRefdataManifest previous;
        std::string text, ignored;
        if (CUtility::ReadFileBytes(outDir + CRefdataManifest::kName, text, ignored, true))
            previous.Parse(text, ignored);
        manifest.SetSerial(CRefdataManifest::NextSerial(previous.Serial()));
    }
    // One pass per reference file in EFile order: each is read, converted, scrambled, recorded,
    // staged and loaded back before the next.
    for (int f = 0; f < CRefdataUpdate::kFileCount; ++f) {
        const auto file = static_cast<CRefdataUpdate::EFile>(f);
        const std::string datName = CRefdataUpdate::FileName(file);
        // The plain name is the .dat name with its last four characters replaced: "checklist.dat"
        // reads "checklist.txt".
        const std::string plainPath = plainDir + datName.substr(0, datName.size() - 4) + ".txt";
        // break rather than continue: without osprice.txt, ver.dat gets three versions, not four.
        if (file == CRefdataUpdate::kOsPrice && !CUtility::IsFile(plainPath)) break; // optional, and last
        std::string text, stored, error;
        if (!CUtility::ReadFileBytes(plainPath, text, error, true) ||
            !CPlainRefdata::ToStored(text, stored, error)) {
            io.err << "veskar refdata publish: " << plainPath << ": " << error << "\n";
            return kExitFailure;
        }
        CSafeFile* out = swap.Stage(datName);
        const std::string scrambled = CDataFile::Scramble(stored);
        // The manifest records the scrambled bytes as written, so the size and SHA-256 match what
        // clients download.
        manifest.Add(datName, scrambled);
        if (!out || !out->Write(scrambled) || !out->Sync()) {
            io.err << "veskar refdata publish: cannot write " << outDir << datName << ": "
                   << (out ? out->Error() : swap.Error()) << "\n";
            return kExitFailure;
        }
        // The staged temporary file is loaded with the same loader clients use, and keep collects
        // what it logs.
        auto loaded = CRefdataUpdate::MakeFile(file);
        CKeepLogLines keep;
        if (!loaded->Load(out->TempPath())) {
            io.err << "veskar refdata publish: " << plainPath << " does not load as " << datName << ":\n";
            for (const std::string& line : keep.Lines()) io.err << "  " << line << "\n";
            return kExitFailure;
        }
        const std::string version = loaded->GetVersion();
        // A version that is empty, "-" (how an empty line reads) or contains "|" is refused, since
        // ver.dat joins the versions with "|".
        if (version.empty() || version == "-" || version.find('|') != std::string::npos) {
            io.err << "veskar refdata publish: " << plainPath
                   << ": the #HEADER row needs a version without \"|\" (clients compare it with theirs)\n";
            return kExitFailure;
        }
        // Rejected lines only warn; the file still loaded and the publish goes on.
        for (const std::string& line : keep.Lines()) io.err << "  rejected in " << plainPath << ": " << line << "\n";
        versions.push_back(version);
    }
    std::string versionLine;
    // Versions "3", "5" and "2" give "3|5|2", in file order.
    for (const std::string& version : versions) versionLine += (versionLine.empty() ? "" : "|") + version;
    CSafeFile* ver = swap.Stage(CRefdataUpdate::kVersionName);
    // ver.dat is one CP949 line ended by CR LF, and its bytes join the manifest like the others.
    const std::string verLine = Utf8ToCp949(versionLine) + "\r\n";
    manifest.Add(CRefdataUpdate::kVersionName, verLine);
    // Formatted after every Add, ver.dat's included, so the signature covers the whole set.
    const std::string sums = manifest.Format();
    // Each file is staged only when the write before it succeeded; the signature file is staged
    // only with --sign.
    CSafeFile* sumsFile = ver && ver->Write(verLine) ? swap.Stage(CRefdataManifest::kName) : nullptr;
    CSafeFile* sigFile =
        sumsFile && sumsFile->Write(sums) && sign ? swap.Stage(CRefdataManifest::kSignatureName) : nullptr;
    // staged holds only if refdata.sums was staged and reports no error.
    bool staged = sumsFile && sumsFile->Error().empty();
    if (staged && sign) {
        // The signed comment carries the time, the manifest's name and its serial, separated by
        // tabs.
        const std::string comment = "timestamp:" + std::to_string(std::time(nullptr)) +
                                    "\tfile:" + CRefdataManifest::kName +
                                    "\tserial:" + std::to_string(manifest.Serial());
        staged = sigFile && sigFile->Write(CMinisign::Sign(secret, sums, comment));
    }
    // The secret key is wiped whether or not signing took place or succeeded.
    CMinisign::Wipe(secret);
    // Only Commit puts the staged files in place.
    if (!staged || !swap.Commit()) {
        io.err << "veskar refdata publish: cannot put the files in place in " << outDir << ": "
               << (!ver ? swap.Error() : !ver->Error().empty() ? ver->Error() : swap.Error())
               << " (the site is as it was)\n";
        return kExitFailure;
    }
    if (!sign) {
        // A signature of an earlier publication would not match the new manifest.
        unlink((outDir + CRefdataManifest::kSignatureName).c_str());
        io.err << "veskar refdata publish: " << outDir << CRefdataManifest::kName
               << " is not signed; clients refuse the set until it is: minisign -S -s KEY -m " << outDir
               << CRefdataManifest::kName << "\n";
    }
    // The report prints the joined versions, e.g. "ver.dat: 3|5|2".
    io.out << "ver.dat: " << versionLine << "\n";
    io.out << CRefdataManifest::kName << ": serial " << manifest.Serial()
           << (sign ? ", signed" : ", unsigned") << "\n";
    return kExitOk;
}

int RefdataKeygen(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata keygen PUBLIC_KEY SECRET_KEY\n\n"
        "Makes a key pair to sign published reference data (\"refdata publish --sign SECRET_KEY\"), in\n"
        "minisign's formats: the secret key is not protected by a password (as minisign -G -W), so keep it\n"
        "offline; it is written readable by its owner only. Existing files are never replaced. Give the\n"
        "public key to the clients (share/veskar/keys/NAME.pub, or \"UpdatePublicKey\" in VskSetting.ini).\n";
    CArgs parsed(args, {}, {});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.Ok() || parsed.Positional().size() != 2) {
        io.err << (parsed.Ok() ? std::string("veskar refdata keygen: give PUBLIC_KEY and SECRET_KEY")
                               : parsed.Error())
               << "\n\n"
               << usage;
        return kExitUsage;
    }
    std::string publicText, secretText, error;
    // The secret key is written first, readable by its owner only; if generating or writing it
    // fails, no file is made.
    const bool written = CMinisign::Generate(publicText, secretText, error) &&
                         WriteNewFile(parsed.Positional()[1], secretText, 0600, error);
    // The secret text is wiped on success and failure alike.
    CMinisign::Wipe(secretText);
    if (!written) {
        io.err << "veskar refdata keygen: " << error << "\n";
        return kExitFailure;
    }
    if (!WriteNewFile(parsed.Positional()[0], publicText, 0644, error)) {
        // A public key that cannot be written removes the new secret key, so a rerun with the same
        // names is not stopped by O_EXCL.
        unlink(parsed.Positional()[1].c_str());
        io.err << "veskar refdata keygen: " << error << "\n";
        return kExitFailure;
    }
    // The public key also goes to standard output, ready to hand to clients.
    io.out << publicText;
    return kExitOk;
}
