// Runs a program as a user would from a shell: in a folder of its own, with its standard
// output and error caught in files and its exit status returned. POSIX: fork and exec;
// Windows: CreateProcessW with the arguments quoted the way the C runtime splits them.
#pragma once

#include "tests/support/Files.h"

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kwtest {

// The status stays -1 when Windows could not start the program or when a signal ended it on POSIX.
// A POSIX child that fails before or at exec reports 127.
struct ProgramOutcome {
    int status = -1;
    std::string out, err;
};

#ifdef _WIN32
inline std::wstring wideOf(const std::string &utf8) {
    // Going through char8_t makes the path read the bytes as UTF-8, whatever the active code page
    // is.
    return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// One argument as the C runtime's command line splitting reads it back unchanged.
inline std::wstring quotedArgument(const std::wstring &arg) {
    // An empty argument needs the quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known, because they are special
        // only before a quote. There each is doubled and one more escapes the quote, so \" becomes
        // \\\"; before other characters the run stays as it is.
        if (c == L'"')
            q.append(backslashes * 2 + 1, L'\\');
        else
            q.append(backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, L'\\');
    q += L'"';
    return q;
}

// The process's environment with `env` (NAME=value) added or replacing, as a block.
inline std::wstring environmentBlock(const std::vector<std::string> &env) {
    std::vector<std::wstring> vars;
    if (wchar_t *block = GetEnvironmentStringsW()) {
        // The block is a row of null-terminated strings, ended by an empty one.
        for (const wchar_t *p = block; *p; p += wcslen(p) + 1)
            vars.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    for (const std::string &kv : env) {
        const std::wstring w = wideOf(kv);
        // The name keeps its equals sign, so PATH= does not also match PATHEXT=. The comparison
        // ignores case, as Windows does for variable names.
        const std::wstring name = w.substr(0, w.find(L'=') + 1);
        std::erase_if(vars, [&](const std::wstring &v) {
            return _wcsnicmp(v.c_str(), name.c_str(), name.size()) == 0;
        });
        vars.push_back(w);
    }
    std::wstring out;
    for (const std::wstring &v : vars)
        out.append(v).push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

inline HANDLE inheritableFile(const fs::path &path) {
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

// `env` entries (NAME=value) are added to the program's environment.
inline ProgramOutcome runProgram(const std::string &program, const std::vector<std::string> &args,
                                 const fs::path &dir, const std::vector<std::string> &env = {}) {
    // The files lie beside the program's folder, not in it, so its contents stay the program's
    // own: work/run gives work/run.out.
    const fs::path outPath = dir.parent_path() / (dir.filename().string() + ".out");
    const fs::path errPath = dir.parent_path() / (dir.filename().string() + ".err");
    ProgramOutcome r;
#ifdef _WIN32
    std::wstring commandLine = quotedArgument(wideOf(program));
    for (const std::string &a : args)
        commandLine += L" " + quotedArgument(wideOf(a));
    std::wstring environment = environmentBlock(env);
    HANDLE out = inheritableFile(outPath);
    HANDLE err = inheritableFile(errPath);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may modify the command line, so it gets a writable buffer.
    const BOOL started =
        out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), dir.c_str(), &si, &pi);
    // The child holds its own inherited handles, so these are closed whether or not it started.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
#else
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves without flushing the stdio buffers copied from the parent, which would
        // otherwise be written twice.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
        // putenv keeps the pointer instead of copying, so these strings must live until exec. Only
        // the child's environment changes.
        std::vector<std::string> envCopy = env;
        for (std::string &kv : envCopy)
            putenv(kv.data());
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails.
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    // Read only after the program has ended, so the output is complete.
    r.out = readBytes(outPath);
    r.err = readBytes(errPath);
    std::error_code ec;
    // With an error code, a failed removal does not throw and the outcome is still returned.
    fs::remove(outPath, ec);
    fs::remove(errPath, ec);
    return r;
}

} // namespace kwtest
