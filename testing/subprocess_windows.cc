// run() on Windows: CreateProcessW with the three standard handles redirected to files.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace test {
namespace {

std::wstring wide(const std::string& utf8) { return std::filesystem::u8path(utf8).wstring(); }

// arg quoted for the C runtime's command-line parser: inside quotes, backslashes are
// doubled where a quote follows them, and a quote is escaped.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument must go on to the quoting: returned bare, it would vanish from the command
  // line and shift the arguments after it.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character decides their count: for a\"b the one
    // before the quote becomes 2 * 1 + 1 = 3, and in a\b it stays one.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote comes next, so trailing backslashes double as well; otherwise the last one
  // would escape it.
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// An inheritable handle of path, opened for reading or created for writing.
HANDLE open_inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const std::string& input) {
  return run(argv, input, RunOptions());
}

RunResult run(const std::vector<std::string>& argv, const std::string& input,
              const RunOptions& options) {
  if (options.stdin_terminal) {
    std::fprintf(stderr, "run: no terminal as standard input on Windows\n");
    std::abort();
  }
  TempDir dir;
  const std::string in_path = dir.file("stdin");
  const std::string out_path = dir.file("stdout");
  const std::string err_path = dir.file("stderr");
  write_file(in_path, input);

  std::wstring command_line;
  for (const std::string& a : argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted(wide(a));
  }
  HANDLE in = open_inheritable(in_path, false);
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE out_reader = INVALID_HANDLE_VALUE;
  if (options.stdout_pipe) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Both ends are made inheritable; the reading end is then taken back, so that the child gets
    // only the writing one.
    if (!CreatePipe(&out_reader, &out, &inherit, 0) ||
        !SetHandleInformation(out_reader, HANDLE_FLAG_INHERIT, 0)) {
      std::fprintf(stderr, "run: cannot make a pipe\n");
      std::abort();
    }
  } else {
    out = open_inheritable(out_path, true);
  }
  HANDLE err = open_inheritable(err_path, true);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "run: cannot open the child's standard files in %s\n",
                 dir.path().c_str());
    std::abort();
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  RunResult result;
  // The program is named apart from the command line, so argv must not be empty and PATH is not
  // searched. CreateProcessW may write into the command line, which is why it gets a mutable
  // buffer.
  if (CreateProcessW(wide(argv[0]).c_str(), &command_line[0], nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &startup, &process)) {
    if (options.stdout_pipe) {
      CloseHandle(out);  // the child's copy is the only writer left
      out = INVALID_HANDLE_VALUE;
      char buffer[1 << 16];
      DWORD n = 0;
      // Drained before the wait: a child that filled the pipe would block, and the wait would
      // never end. ReadFile fails once the last writer has closed, which ends the loop.
      while (ReadFile(out_reader, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        result.out.append(buffer, n);
      }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // Codes above 0x7fffffff turn negative: 0xC0000005 becomes -1073741819.
    result.exit_code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    result.exit_code = 127;  // as a shell says of a program it cannot start
  }
  // Closed before dir is destroyed: these files are opened without FILE_SHARE_DELETE, so an open
  // handle would keep the folder from being removed.
  CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (out_reader != INVALID_HANDLE_VALUE) CloseHandle(out_reader);
  CloseHandle(err);
  // With a pipe the stdout file was never made, and reading it would replace the collected output
  // with an empty string.
  if (!options.stdout_pipe) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace test
}  // namespace ostinato
