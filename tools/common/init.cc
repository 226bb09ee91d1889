#include "tools/common/init.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <deque>

#include "absl/flags/commandlineflag.h"
#include "absl/flags/flag.h"
#include "absl/flags/internal/parse.h"
#include "absl/flags/internal/usage.h"
#include "absl/flags/parse.h"
#include "absl/flags/reflection.h"
#include "absl/flags/usage.h"
#include "absl/flags/usage_config.h"
#include "absl/log/globals.h"
#include "absl/log/initialize.h"
#include "absl/log/log.h"
#include "absl/log/log_entry.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "absl/strings/match.h"
#include "absl/strings/string_view.h"
#include "absl/strings/strip.h"
#include "ostinato/image/file_io.h"
#include "ostinato/image/info_line.h"
#include "ostinato/patch/patch.h"
#include "tools/common/checks.h"
#include "tools/common/summary.h"
#include "tools/common/out_of_memory.h"
#include "tools/common/version.h"

ABSL_FLAG(bool, verbose, false,
          "Also -v. Show every INFO line at a terminal too. At a terminal a tool shows only "
          "warnings, errors and one closing summary line, unless this flag or a stderr "
          "threshold is given (0 shows everything); on a pipe or in a file every line is "
          "logged, the summary last.");
ABSL_FLAG(std::string, apply, "",
          "Path of an IPS or BPS patch to apply to the ROM image as it is read (- reads it "
          "from standard input); the image file is never changed. A BPS patch made for "
          "another image is refused.");

namespace ostinato {
namespace {

// Flushes standard error after every message of WARNING and above, and when Abseil
// flushes its sinks (it does before a FATAL message ends the program). Abseil's own
// standard error sink runs before this one, so the message itself goes out too.
class FlushStderrAtWarning final : public absl::LogSink {
 public:
  void Send(const absl::LogEntry& entry) override {
    if (entry.log_severity() >= absl::LogSeverity::kWarning) std::fflush(stderr);
  }
  void Flush() override { std::fflush(stderr); }
};

// Abseil writes each message with one fwrite to standard error, which is unbuffered: one
// write(2) per line. A 64 KiB buffer makes that a few writes; the sink above keeps every
// warning, error and FATAL message from waiting in it, and exit flushes the rest. A
// terminal, or a file shared with standard output, stays unbuffered so that the lines
// still appear where they did among those of standard output. Must run before anything
// is written to standard error.
void buffer_stderr() {
  static bool done = false;
  if (done) return;
  done = true;
  if (is_terminal(2) || stderr_is_stdout()) return;
  static char buffer[1 << 16];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  absl::AddLogSink(new FlushStderrAtWarning());  // never removed: messages at exit use it
}

// argv[0] without ".exe", for Abseil's name of the program.
std::string without_exe(const char* argv0) {
  return std::string(absl::StripSuffix(argv0, ".exe"));
}

// --help, --helpshort and --helppackage list the flags defined under tools/, which are
// the tool's own: each program links only its own folder's main.cc with flags. Abseil's
// default looks for a file named after the program. --version gives the tool's name, the
// project's version and the commit it was built from.
void configure_usage(const std::string& program) {
  absl::FlagsUsageConfig usage;
  usage.contains_help_flags = [](absl::string_view file) {
    return absl::StartsWith(file, "tools/");
  };
  usage.contains_helpshort_flags = usage.contains_help_flags;
  usage.contains_helppackage_flags = usage.contains_help_flags;
  usage.version_string = [program] { return version_text(program); };
  absl::SetFlagsUsageConfig(usage);
}

// Whether arg is a flag that takes the next argument as its value: "--name" (or "-name")
// without "=" of a flag that is not a boolean.
bool takes_next_value(absl::string_view arg) {
  if (!absl::StartsWith(arg, "-") || absl::StrContains(arg, '=')) return false;
  const absl::CommandLineFlag* flag =
      absl::FindCommandLineFlag(absl::StripPrefix(absl::StripPrefix(arg, "-"), "-"));
  return flag != nullptr && !flag->IsOfType<bool>();
}

// argv with every "-v" that is no flag's value spelled "--verbose": Abseil's own --v is the
// level of VLOG, which the tools do not use, and wants a number.
std::vector<char*> short_verbose(std::vector<char*> args) {
  static char verbose[] = "--verbose";
  for (size_t i = 1; i < args.size(); ++i) {
    const absl::string_view arg = args[i];
    if (arg == "--") break;
    if (arg == "-v" && !takes_next_value(args[i - 1])) args[i] = verbose;
  }
  return args;
}

// argv with every "--flag" "-" pair of a string flag joined into "--flag=-". Abseil asks
// "Did you really mean to set flag 'output' to the value '-'?" of the separate form, but
// "-" is the usual name of standard input and output. The strings live to the end.
std::vector<char*> join_dash_values(int argc, char** argv) {
  static std::deque<std::string>* joined = new std::deque<std::string>();  // stays put
  std::vector<char*> result = short_verbose(std::vector<char*>(argv, argv + argc));
  for (size_t i = 1; i + 1 < result.size(); ++i) {
    const absl::string_view arg = result[i];
    if (arg == "--") break;
    if (std::strcmp(result[i + 1], "-") != 0 || !absl::StartsWith(arg, "-") ||
        absl::StrContains(arg, '=')) {
      continue;
    }
    const absl::CommandLineFlag* flag =
        absl::FindCommandLineFlag(absl::StripPrefix(absl::StripPrefix(arg, "-"), "-"));
    if (flag == nullptr || !flag->IsOfType<std::string>()) continue;
    joined->push_back(std::string(arg) + "=-");
    result[i] = &joined->back()[0];
    result.erase(result.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  result.push_back(nullptr);
  return result;
}

// What every tool sets up before anything else: the out-of-memory handler, and a write
// past the file-size limit (ulimit -f) that fails with EFBIG, "File too large", as every
// other failed write does, instead of SIGXFSZ ending the program mid-way.
void init_process() {
  handle_out_of_memory();
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace

std::string program_name(const char* argv0) {
  absl::string_view path(argv0);
  const size_t slash = path.find_last_of("/\\");
  if (slash != absl::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(absl::StripSuffix(path, ".exe"));
}

std::string version_text(const std::string& program) {
  std::string text = program + " (ostinato) " + kVersion + "\n";
  if (kGitCommit[0] != '\0') text += std::string("git commit ") + kGitCommit + "\n";
  return text;
}

std::vector<char*> init_tool(int argc, char** argv, const std::string& description,
                             const std::string& example_arguments) {
  init_process();
  buffer_stderr();
  watch_stdout();  // for finish_tool's check
  configure_usage(program_name(argv[0]));
  absl::SetProgramUsageMessage(description + "\nExample usage:\n" + argv[0] +
                               example_arguments);
  // Every message to standard error by default; --stderrthreshold still overrides it.
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  // Abseil would read a flag file that names itself until memory runs out, and a folder
  // as an empty file.
  const std::string flagfile = flagfile_problem(argc, argv);
  if (!flagfile.empty()) LOG(QFATAL) << flagfile;
  std::vector<char*> args = join_dash_values(argc, argv);
  std::string invocation = without_exe(argv[0]);
  args[0] = &invocation[0];
  // Abseil ends a --help with exit status 1; asking for help is no failure. A command
  // line that does not parse still ends with 1, and the usage.
  std::vector<char*> positional = absl::flags_internal::ParseCommandLineImpl(
      static_cast<int>(args.size()) - 1, args.data(),
      absl::flags_internal::UsageFlagsAction::kIgnoreUsage,
      absl::flags_internal::OnUndefinedFlag::kAbortIfUndefined);
  if (absl::flags_internal::HandleUsageFlags(std::cout, absl::ProgramUsageMessage()) !=
      absl::flags_internal::HelpMode::kNone) {
    std::cout.flush();
    std::exit(std::cout ? 0 : 1);
  }
  positional[0] = argv[0];
  set_log_detail(is_terminal(2), absl::GetFlag(FLAGS_verbose),
                 absl::flags_internal::WasPresentOnCommandLine("stderrthreshold"));
  absl::InitializeLog();
  // The tool's messages go only to standard error (the sink above only flushes it), so
  // its INFO lines can be written there directly.
  set_direct_info_lines(true);
  return positional;
}

namespace {

// The largest ROM file or patch that is read whole, for a patch or to apply one: 16 times
// a ROM file. The whole limit is allocated for each read, so it stays small.
constexpr size_t kMaxPatchInput = size_t{4} << 20;

// The bytes of the file at path, "-" standard input (FATAL when a terminal); what names
// the file in messages ("ROM image", "patch"). Any failure to read it is FATAL.
std::string read_whole(const std::string& path, const char* what) {
  std::string bytes;
  uint64_t size = 0;
  std::string error;
  if (path == "-") {
    if (is_terminal(0)) {
      LOG(QFATAL) << "Cannot read " << what << " -: standard input is a terminal; redirect "
                  << "it from the file";
    }
    error = read_descriptor(0, kMaxPatchInput, &bytes, &size);
  } else {
    error = read_file(path, kMaxPatchInput, &bytes, &size);
  }
  if (!error.empty()) LOG(QFATAL) << "Cannot read " << what << " " << path << ": " << error;
  if (size > bytes.size()) {
    LOG(QFATAL) << "Cannot read " << what << " " << path << ": it is " << size
                << " bytes long, more than the " << kMaxPatchInput
                << " that are read to make or apply a patch";
  }
  return bytes;
}

// The image at path, read whole, with the patch at patch_path applied unless that is "";
// the file's bytes as read into *file_bytes when it is not null.
Rom load_whole(const std::string& path, const std::string& patch_path, Rom::Options options,
               std::string* file_bytes) {
  if (path == "-" && patch_path == "-") {
    LOG(QFATAL) << "The ROM image and the patch cannot both come from standard input";
  }
  std::string original = read_whole(path, "ROM image");
  std::string image;
  if (patch_path.empty()) {
    warn_of_size(path, original.size());
    image = original;
  } else {
    const std::string patch = read_whole(patch_path, "patch");
    absl::StatusOr<std::string> patched = apply_patch(original, patch, {patch_path, path});
    if (!patched.ok()) LOG(QFATAL) << patched.status().message();
    warn_of_size(path + " with " + patch_path + " applied", patched->size());
    image = *std::move(patched);
  }
  if (file_bytes != nullptr) *file_bytes = std::move(original);
  return value_or_exit(Rom::from_file_bytes(image, options));
}

}  // namespace

std::string patch_to_apply() { return absl::GetFlag(FLAGS_apply); }

Rom load_rom(const std::string& path, Rom::Options options) {
  return load_rom(path, options, nullptr);
}

Rom load_rom(const std::string& path, Rom::Options options, std::string* file_bytes) {
  // Whatever the tool writes there would land in the image (scorelist --rom v.nes >>v.nes).
  if (output_is_input("-", path)) {
    LOG(QFATAL) << "Cannot write standard output: it is the ROM image "
                << (path == "-" ? "on standard input" : path);
  }
  MemoryStage stage("reading the ROM image");
  const std::string patch_path = patch_to_apply();
  if (!patch_path.empty() || file_bytes != nullptr) {
    return load_whole(path, patch_path, options, file_bytes);
  }
  if (path != "-") return value_or_exit(Rom::load(path, options));
  if (is_terminal(0)) {
    LOG(QFATAL) << "Cannot read ROM image -: standard input is a terminal; redirect it from "
                << "the image";
  }
  return value_or_exit(Rom::from_descriptor(0, "-", options));
}

bool check_loaded(const Rom& rom, const std::string& path) {
  if (rom.loaded()) return true;
  LOG(ERROR) << "Cannot read ROM image " << path << ": " << rom.load_error();
  return false;
}

}  // namespace ostinato
