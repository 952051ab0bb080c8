#pragma once

// Runs the real arranzoctl binary and collects what it printed and its exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace arranzoctl::test {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// `ownDataFolder`: the data folder a scratch one, so that what the user's Arranzo remembers is
/// no input of a test; off for a test that sets the environment itself.
inline Outcome run(const std::vector<std::string>& args, bool ownDataFolder = true) {
    std::string scratch = (std::filesystem::temp_directory_path() / "arranzoctl-run-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) return {};
    const std::filesystem::path out = std::filesystem::path(scratch) / "stdout";
    const std::filesystem::path err = std::filesystem::path(scratch) / "stderr";
    std::string command = (ownDataFolder ? "XDG_DATA_HOME=" + quoted(scratch + "/data") + " " : std::string()) + quoted(ARRANZOCTL_PATH);
    for (const auto& a : args) command += " " + quoted(a);
    command += " </dev/null >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::filesystem::remove_all(scratch);
    return outcome;
}

}  // namespace arranzoctl::test
