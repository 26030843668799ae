// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "cli/CArgs.h"
#include "cli/CPlainRefdata.h"
#include "cli/CliCommand.h"
#include "core/CDataFile.h"
#include "core/CSafeFile.h"
#include "core/CUtility.h"

// "veskar refdata SUBCOMMAND ...": one line per subcommand in the table below. A subcommand gets the
// words after its own name and answers the exit code.
int RefdataUnpack(const std::vector<std::string>& args, CCliIo& io);
int RefdataPack(const std::vector<std::string>& args, CCliIo& io);
int RefdataCheck(const std::vector<std::string>& args, CCliIo& io); // CmdRefdataCheck.cpp
int RefdataUpdate(const std::vector<std::string>& args, CCliIo& io);  // CmdRefdataUpdate.cpp
int RefdataPublish(const std::vector<std::string>& args, CCliIo& io); // CmdRefdataUpdate.cpp
int RefdataSuggest(const std::vector<std::string>& args, CCliIo& io); // CmdRefdataSuggest.cpp
int RefdataKeygen(const std::vector<std::string>& args, CCliIo& io);  // CmdRefdataUpdate.cpp

namespace {

// One row of the dispatch table: name is matched exactly against the first word, usage and summary
// make the help line, fn runs the subcommand.
struct SRefdataSub {
    const char* name;
    const char* usage;
    const char* summary;
    CliFn fn;
};

const std::vector<SRefdataSub>& Subcommands() {
    // Built once, on first use; the order here is both the help listing's order and the order
    // names are tried in.
    static const std::vector<SRefdataSub> subs = {
        {"unpack", "unpack FILE", "print the plain text of a scrambled reference file (UTF-8)", RefdataUnpack},
        {"pack", "pack PLAIN OUT", "store a plain UTF-8 section text as a scrambled reference file", RefdataPack},
        {"check", "check", "load the home folder's reference files: versions, rows, failures", RefdataCheck},
        {"update", "update [--url U]", "bring checklist, package, filter and OS price files up to the update server",
         RefdataUpdate},
        {"publish", "publish PLAIN OUT", "pack plain files, ver.dat and the signed refdata.sums for a server",
         RefdataPublish},
        {"keygen", "keygen PUB SECRET", "make a key pair that signs published reference data (minisign's)",
         RefdataKeygen},
        {"suggest", "suggest FILE... [-o DIR]", "draft checklist and filter rows for registry programs not known yet",
         RefdataSuggest},
    };
    return subs;
}

void PrintRefdataUsage(std::ostream& out) {
    out << "usage: veskar refdata SUBCOMMAND ...\n\nReference data files (checklist.dat, edition.dat, "
           "filter.dat, package.dat, and the optional osprice.dat).\n\nSubcommands:\n";
    for (const SRefdataSub& sub : Subcommands()) {
        std::string usage = sub.usage;
        // Usage is padded to 18 columns, with one space left when it is 18 or longer: "unpack
        // FILE" (11 characters) gets 7 spaces, "suggest FILE... [-o DIR]" (24) gets 1.
        out << "  " << usage << std::string(usage.size() < 18 ? 18 - usage.size() : 1, ' ') << sub.summary
            << "\n";
    }
    out << "\nRun \"veskar refdata SUBCOMMAND --help\" for details.\n";
}

// Gives the system's message for an errno value, through the system error category.
std::string Describe(int error) { return std::error_code(error, std::system_category()).message(); }

} // namespace

int CmdRefdata(const std::vector<std::string>& args, CCliIo& io) {
    // No subcommand is a usage error: the listing goes to standard error with kExitUsage, whereas
    // --help prints it to standard output with kExitOk.
    if (args.empty()) {
        PrintRefdataUsage(io.err);
        return kExitUsage;
    }
    // Help is recognized only as the first word; after a subcommand name it is that subcommand's
    // to handle.
    if (args[0] == "--help" || args[0] == "-h") {
        PrintRefdataUsage(io.out);
        return kExitOk;
    }
    for (const SRefdataSub& sub : Subcommands()) {
        // The matched name is dropped: "refdata pack a b" calls RefdataPack with {"a", "b"}.
        if (args[0] == sub.name) return sub.fn(std::vector<std::string>(args.begin() + 1, args.end()), io);
    }
    io.err << "veskar refdata: unknown subcommand \"" << args[0] << "\"\n\n";
    PrintRefdataUsage(io.err);
    return kExitUsage;
}

// The path is checked here first so the user learns why a file cannot be read; ReadScrambledLines
// alone gives no reason.
int RefdataUnpack(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata unpack FILE\n\n"
        "Writes the plain text of the scrambled reference file FILE to standard output in UTF-8: exactly\n"
        "the lines the program reads from it (an empty line reads as \"-\"), each ended by a newline.\n"
        "Bytes that are not CP949 come out as escapes that \"refdata pack\" turns back into the same bytes.\n";
    CArgs parsed(args, {}, {});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    // One message covers both faults: the parser's error, or a wrong count of files when parsing
    // itself succeeded.
    if (!parsed.Ok() || parsed.Positional().size() != 1) {
        io.err << (parsed.Ok() ? std::string("veskar refdata unpack: give one FILE") : parsed.Error()) << "\n\n"
               << usage;
        return kExitUsage;
    }
    const std::string& path = parsed.Positional()[0];
    // Opened here first only to tell the user why it cannot be read (without waiting on a named pipe).
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        io.err << "veskar refdata unpack: cannot read " << path << ": " << Describe(errno) << "\n";
        return kExitFailure;
    }
    struct stat st;
    // Only regular files go on: a directory, device or pipe is refused here with a clear reason,
    // and a failed fstat counts as not regular.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The descriptor served only this test; ReadScrambledLines opens the path again by name.
    close(fd);
    if (!regular) {
        io.err << "veskar refdata unpack: cannot read " << path << ": not a regular file\n";
        return kExitFailure;
    }
    std::vector<std::string> lines;
    // A failure here has no reason to print, only the path.
    if (!CDataFile::ReadScrambledLines(path, lines)) {
        io.err << "veskar refdata unpack: cannot read " << path << "\n";
        return kExitFailure;
    }
    // Every line gets its own newline, the last one included.
    for (const std::string& line : lines) io.out << line << '\n';
    // Flushing and then testing the stream turns a failed write into kExitFailure rather than
    // kExitOk.
    io.out.flush();
    return io.out ? kExitOk : kExitFailure;
}

int RefdataPack(const std::vector<std::string>& args, CCliIo& io) {
    static const char* usage =
        "usage: veskar refdata pack PLAIN OUT\n\n"
        "Reads the section text PLAIN (UTF-8, one line per row), stores it in CP949 with CR LF line ends,\n"
        "scrambled, as the reference file OUT (replaced safely: the old OUT stays whole on failure).\n"
        "\"refdata unpack OUT\" gives the text back.\n";
    CArgs parsed(args, {}, {});
    if (parsed.WantsHelp()) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.Ok() || parsed.Positional().size() != 2) {
        io.err << (parsed.Ok() ? std::string("veskar refdata pack: give PLAIN and OUT") : parsed.Error())
               << "\n\n"
               << usage;
        return kExitUsage;
    }
    const std::string& plainPath = parsed.Positional()[0];
    const std::string& outPath = parsed.Positional()[1];
    std::string text, error;
    if (!CUtility::ReadFileBytes(plainPath, text, error, false)) {
        io.err << "veskar refdata pack: cannot read " << plainPath << ": " << error << "\n";
        return kExitFailure;
    }
    std::string plain;
    // ToStored turns the UTF-8 section text into the stored form; its error is printed after the
    // plain file's name.
    if (!CPlainRefdata::ToStored(text, plain, error)) {
        io.err << "veskar refdata pack: " << plainPath << " " << error << "\n";
        return kExitFailure;
    }
    CSafeFile out;
    // The calls short-circuit, so the first failure skips the rest and Error gives its reason;
    // nothing after a failed step runs.
    if (!out.Open(outPath) || !out.Write(CDataFile::Scramble(plain)) || !out.Commit()) {
        io.err << "veskar refdata pack: cannot write " << outPath << ": " << out.Error() << "\n";
        return kExitFailure;
    }
    return kExitOk;
}
