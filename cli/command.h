// The command registry of kestrona-cli and the helpers every command uses:
// argument parsing (options after the command name), JSON printing, exit codes.
// A command file registers itself with a file-level CommandRegistrar.
//
// Exit codes: 0 success, 1 failure (message on stderr), 2 usage error.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrona::cli {

// Thrown for a bad command line: exit 2 with the message.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Invocation {
    std::filesystem::path program_dir; // --program-dir, or the default program folder
    std::vector<std::string> args;     // everything after the command name

    // Options: "--name value" pairs and "--flag" switches, in any order among the
    // positional arguments. Consumed as they are read; leftovers are a usage error.
    std::optional<std::string> take_option(const std::string& name);
    std::vector<std::string> take_all(const std::string& name); // repeatable option
    bool take_flag(const std::string& name);
    std::string take_positional(const std::string& what); // UsageError when missing
    void expect_done() const;                             // UsageError for leftovers

    // --page N (1-based on the command line) returned 0-based; fallback when absent.
    std::optional<int> take_page();
    // "X0,Y0,X1,Y1" as four finite numbers.
    static std::array<double, 4> parse_box(const std::string& text);
};

using CommandFn = std::function<int(Invocation&)>;

struct CommandRegistrar {
    CommandRegistrar(const std::string& name, const std::string& usage, CommandFn fn);
};

// Prints JSON with 2-space indent, UTF-8 unescaped, and a final newline.
void print_json(const nlohmann::ordered_json& value);
// The text print_json prints, without the final newline.
std::string dump_json(const nlohmann::ordered_json& value);

} // namespace kestrona::cli
