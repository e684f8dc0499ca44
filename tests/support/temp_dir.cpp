/*
 * Gives tests a folder of their own, file contents as raw bytes, and the output of shell commands.
 * haveProgram() goes through runCommand(), with shellQuote() keeping the name a single word.
 */
#include "tests/support/temp_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gardalis::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gardalis-XXXXXX").string();
    // mkdtemp writes the final name over the X's in tmpl, so the path is taken from it afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string runCommand(const std::string& command, int* exitCode) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        if (exitCode) *exitCode = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = ::pclose(p);
    // A command ended by a signal has no exit status and gives -1, like a failed popen.
    if (exitCode) *exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveProgram(const std::string& name) {
    if (!name.empty() && name[0] == '/') return ::access(name.c_str(), X_OK) == 0;
    int rc = 0;
    runCommand("command -v " + shellQuote(name) + " >/dev/null 2>&1", &rc);
    return rc == 0;
}

std::string shellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

}  // namespace gardalis::test
