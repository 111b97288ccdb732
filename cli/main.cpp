// kestrona-cli entry: global options, command dispatch, error-to-exit-code mapping.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/command.h"
#include "cli/program_dir.h"
#include "core/common/command_line.h"

namespace kestrona::cli {
namespace {

// Turns a command line into one call of a registered command and maps the outcome to an exit code.
// File-level CommandRegistrar objects fill the registry during static initialisation; main then
// takes the global option off the front, looks the command up and hands it the rest in an
// Invocation. Each take_ call removes what it reads from args, so a command calls expect_done
// after them to reject leftovers. Errors travel as exceptions up to main.
struct Command {
    std::string usage;
    CommandFn fn;
};

// The function-local static is built on first call, so registrars in other source files can use
// the map whatever order static initialisation takes. A plain global map might not be constructed
// yet when they run.
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

// Only whole arguments match, so "--page=3" is not found as "--page". The search stops at a bare
// "--", since what follows it is positional.
std::vector<std::string>::iterator find_option(std::vector<std::string>& args, const std::string& name) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == "--") {
            break;
        }
        if (*it == name) {
            return it;
        }
    }
    return args.end();
}

void print_usage(std::ostream& out) {
    out << "usage: kestrona-cli [--program-dir DIR] COMMAND ...\n       kestrona-cli --version\ncommands:\n";
    for (const auto& [name, command] : registry()) {
        out << "  " << command.usage << "\n";
    }
}

} // namespace

CommandRegistrar::CommandRegistrar(const std::string& name, const std::string& usage, CommandFn fn) {
    // A second registration under the same name replaces the first.
    registry()[name] = Command{usage, std::move(fn)};
}

std::optional<std::string> Invocation::take_option(const std::string& name) {
    auto it = find_option(args, name);
    if (it == args.end()) {
        return std::nullopt;
    }
    if (it + 1 == args.end()) {
        throw UsageError(name + " needs a value");
    }
    // Copied before the erase, which invalidates the iterator. One pair goes per call, so a
    // repeated option stays behind for expect_done to report.
    std::string value = *(it + 1);
    args.erase(it, it + 2);
    return value;
}

std::vector<std::string> Invocation::take_all(const std::string& name) {
    std::vector<std::string> values;
    while (auto value = take_option(name)) {
        values.push_back(*value);
    }
    return values;
}

bool Invocation::take_flag(const std::string& name) {
    auto it = find_option(args, name);
    if (it == args.end()) {
        return false;
    }
    args.erase(it);
    return true;
}

std::string Invocation::take_positional(const std::string& what) {
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == "--") {
            if (it + 1 == args.end()) {
                break;
            }
            std::string value = *(it + 1);
            // The "--" itself stays in args so that later calls still treat what follows it as
            // positional; expect_done skips it.
            args.erase(it + 1);
            return value;
        }
        if (it->size() < 2 || it->rfind("--", 0) != 0) {
            std::string value = *it;
            args.erase(it);
            return value;
        }
    }
    throw UsageError("missing " + what);
}

void Invocation::expect_done() const {
    for (const auto& arg : args) {
        if (arg != "--") {
            throw UsageError("unexpected argument: " + arg);
        }
    }
}

std::optional<int> Invocation::take_page() {
    auto text = take_option("--page");
    if (!text) {
        return std::nullopt;
    }
    try {
        size_t used = 0;
        const int page = std::stoi(*text, &used);
        // Trailing text is refused: "3x" converts to 3 but uses one of two characters. The empty
        // message is not shown, because the catch below replaces it, as it does stoi's own errors
        // for non-numbers and overflow.
        if (used != text->size() || page < 1) {
            throw UsageError("");
        }
        return page - 1;
    } catch (const std::exception&) {
        throw UsageError("--page needs a page number from 1: " + *text);
    }
}

std::array<double, 4> Invocation::parse_box(const std::string& text) {
    std::array<double, 4> box{};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == 3;
        // The first three numbers must be followed by a comma and the fourth must not: "1,2,3"
        // fails at i = 2, "1,2,3,4,5" at i = 3.
        if (last != (comma == std::string::npos)) {
            throw UsageError("a box is X0,Y0,X1,Y1: " + text);
        }
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        try {
            size_t used = 0;
            box[static_cast<size_t>(i)] = std::stod(part, &used);
            // stod accepts "nan" and "inf", hence the finite check. The order of the corners is
            // not checked.
            if (used != part.size() || !std::isfinite(box[static_cast<size_t>(i)])) {
                throw UsageError("");
            }
        } catch (const std::exception&) {
            throw UsageError("a box is X0,Y0,X1,Y1: " + text);
        }
        start = comma + 1;
    }
    return box;
}

std::string dump_json(const nlohmann::ordered_json& value) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void print_json(const nlohmann::ordered_json& value) {
    std::cout << dump_json(value) << "\n";
}

} // namespace kestrona::cli

int main(int argc, char** argv) {
    using namespace kestrona::cli;
    kestrona::use_utf8_console();
    std::vector<std::string> args = kestrona::utf8_arguments(argc, argv);
    args.erase(args.begin(), args.begin() + (args.empty() ? 0 : 1));
    try {
        Invocation inv;
        // Recognised only as the very first argument; anywhere else it stays in args.
        if (auto dir = find_option(args, "--program-dir"); dir != args.end() && dir == args.begin()) {
            if (dir + 1 == args.end()) {
                throw UsageError("--program-dir needs a value");
            }
            inv.program_dir = kestrona::path_from_utf8(*(dir + 1));
            kestrona::set_program_dir_override(inv.program_dir);
            args.erase(dir, dir + 2);
        } else {
            inv.program_dir = default_program_dir(argv[0]);
        }
        if (args.empty()) {
            print_usage(std::cerr);
            return 2;
        }
        if (args[0] == "--version") {
            std::cout << "kestrona-cli " << KESTRONA_VERSION << "\n";
            return 0;
        }
        if (args[0] == "--help" || args[0] == "-h") {
            print_usage(std::cout);
            return 0;
        }
        auto it = registry().find(args[0]);
        if (it == registry().end()) {
            throw UsageError("unknown command: " + args[0]);
        }
        inv.args.assign(args.begin() + 1, args.end());
        return it->second.fn(inv);
    } catch (const UsageError& e) {
        // UsageError derives from std::runtime_error, so this handler must stand before the
        // general one, or a bad command line would exit with 1.
        std::cerr << "kestrona-cli: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "kestrona-cli: " << e.what() << "\n";
        return 1;
    }
}
