// Test helpers: a temporary folder removed at the end of the test, a
// file's bytes, and running a command line to read what an independent
// tool prints.
#pragma once

#include <string>

namespace gardalis::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The bytes of a file; empty when it cannot be read.
std::string readBytes(const std::string& path);

// Runs a shell command; returns its standard output, sets *exitCode.
std::string runCommand(const std::string& command, int* exitCode = nullptr);
// Whether a program is on PATH (or, for an absolute path, executable).
bool haveProgram(const std::string& name);
// Quotes a text for the shell.
std::string shellQuote(const std::string& text);

// The Debian interpreter, where Debian's Python modules load.
inline const char* kSystemPython = "/usr/bin/python3";

}  // namespace gardalis::test
