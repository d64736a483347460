// ddshost: a reference host for the module. It loads the module file at run
// time as a real host does (the descriptor, its table, the entries, real job
// records and sinks) and shows what the module makes of DDS files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ddshost/commands.h"
#include "tools/ddshost/file_names.h"
#include "tools/ddshost/host_names.h"

namespace {

constexpr const char* USAGE = R"(usage: ddshost [--module PATH] COMMAND ...
  info FILE.dds...                      layout, size, kind, status and time of each file
  load FILE.dds -o OUT.png              decode one file (OUT.pfm: float kinds bit for bit)
  load FILE.dds... -d DIR [--float]     decode files into DIR as NAME.png (float kinds: NAME.pfm)
  load FILE.dds... -d DIR --raw         what the host received, as NAME.raw: status, kind,
                                        size and the bytes of the palette and rows
  save IN.png -o OUT.dds --kind KIND [--order in|reverse|shuffle [--seed N]]
                                        push a PNG (or a PFM) into the saver as KIND
  gallery FILE.dds... -o DIR            decode files into DIR with an index.html to look at
  --png fast|small                      load and gallery: fast PNG compression (the default)
                                        or smaller files that take many times longer
  --version                             the version, and the module file ddshost uses
kinds: rgb8 mono8 indexed8 mono_f32 rgb_f32 rgba8 rgba_f32
Float kinds go to 16-bit PNG clamped to 0..1, or with --float to PFM (alpha in NAME.alpha.pfm).
The module is the one this build made (or the one beside ddshost once installed), unless
--module PATH or QV_DDS_MODULE names another.
Exit status: 0 when every file was handled, 1 when any failed, 2 for bad usage or no module.
)";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "ddshost: %s\n%s", what.c_str(), USAGE);
    return 2;
}

// Every option, what it takes and the commands it applies to; an option given
// to any other command is a usage error rather than silently ignored.
struct OptionRule {
    std::string_view name;
    const char* value;  // what follows it, or null for a flag
    std::string_view commands;
};
constexpr OptionRule OPTION_RULES[] = {
    {"--module", "a path", "info load save gallery"},
    {"-o", "a path", "load save gallery"},
    {"-d", "a folder", "load"},
    {"--float", nullptr, "load"},
    {"--raw", nullptr, "load"},
    {"--png", "fast or small", "load gallery"},
    {"--kind", "a kind", "save"},
    {"--order", "in, reverse or shuffle", "save"},
    {"--seed", "a number", "save"},
};
constexpr std::string_view COMMANDS[] = {"info", "load", "save", "gallery"};

struct GivenOption {
    const OptionRule* rule;
    std::string value;
};

const OptionRule* find_rule(std::string_view name) {
    for (const OptionRule& rule : OPTION_RULES)
        if (rule.name == name) return &rule;
    return nullptr;
}

bool applies_to(const OptionRule& rule, std::string_view command) {
    for (size_t start = 0; start < rule.commands.size();) {
        size_t end = rule.commands.find(' ', start);
        if (end == std::string_view::npos) end = rule.commands.size();
        if (rule.commands.substr(start, end - start) == command) return true;
        start = end + 1;
    }
    return false;
}

// A decimal number that fits 32 bits, and nothing else.
bool parse_seed(const std::string& text, uint32_t& seed) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > UINT32_MAX) return false;
    seed = uint32_t(value);
    return true;
}

// The value of one option into `options`; false with the reason when it is
// not one the option takes.
bool apply(const GivenOption& given, CommandOptions& options, std::string& why) {
    const std::string_view name = given.rule->name;
    const std::string& value = given.value;
    if (given.rule->value != nullptr)
        why = name == "--seed" ? "--seed takes a decimal number up to 4294967295, not '" + value + "'"
                               : std::string(name) + " takes " + given.rule->value + ", not '" + value + "'";
    if (name == "--module") options.module_path = value;
    else if (name == "-o") options.output = value;
    else if (name == "-d") options.directory = value;
    else if (name == "--float") options.keep_floats = true;
    else if (name == "--raw") options.raw = true;
    else if (name == "--png") {
        if (value != "fast" && value != "small") return false;
        options.png = value == "fast" ? PngEffort::fast : PngEffort::small;
    } else if (name == "--kind") {
        const auto kind = parse_kind(value);
        if (!kind) return false;
        options.kind = *kind;
    } else if (name == "--order") {
        if (value != "in" && value != "reverse" && value != "shuffle") return false;
        options.order = value;
    } else if (name == "--seed") {
        return parse_seed(value, options.seed);
    }
    return true;
}

// What a command needs beyond its options' own values; empty when all is well.
// Everything here is known before any file is read.
std::string check_command(const std::string& command, const CommandOptions& options, bool seed_given) {
    if (options.files.empty()) return command + " needs at least one file";
    if (command == "load") {
        if (options.output.empty() == options.directory.empty()) return "load needs either -o OUT or -d DIR";
        if (!options.output.empty()) {
            if (options.files.size() > 1) return "load -o takes one file; use -d DIR";
            if (!has_extension(options.output, ".png") && !has_extension(options.output, ".pfm"))
                return "load -o writes PNG or PFM: name the output *.png or *.pfm, not " + options.output;
            if (options.keep_floats) return "--float goes with -d; with -o, name the output *.pfm";
            if (options.raw) return "--raw goes with -d DIR";
        }
        if (options.raw && options.keep_floats) return "--raw and --float do not go together";
    }
    if (command == "save") {
        if (options.files.size() != 1 || options.output.empty()) return "save needs IN.png -o OUT.dds";
        const std::string& source = options.files.front();
        if (!has_extension(source, ".png") && !has_extension(source, ".pfm"))
            return "save reads PNG or PFM files, not " + source;
        if (options.kind < 0) return "save needs --kind";
        if (seed_given && options.order != "shuffle") return "--seed goes with --order shuffle";
    }
    if (command == "gallery" && options.output.empty()) return "gallery needs -o DIR";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    CommandOptions options;
    std::string command;
    std::vector<GivenOption> given;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::printf("%s", USAGE);
            return 0;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionRule* rule = find_rule(arg);
            if (rule == nullptr) return usage_error("unknown option " + std::string(arg));
            GivenOption option{rule, ""};
            if (rule->value != nullptr) {
                if (i + 1 >= argc) return usage_error(std::string(arg) + " needs " + rule->value);
                option.value = argv[++i];
            }
            given.push_back(option);
        } else if (command.empty()) {
            command = arg;
        } else {
            options.files.emplace_back(arg);
        }
    }

    if (version) {
        if (!command.empty() || given.size() > 1 || (given.size() == 1 && given[0].rule->name != "--module"))
            return usage_error("--version takes only --module");
        if (!given.empty()) options.module_path = given[0].value;
    } else if (command.empty()) {
        return usage_error("no command");
    }
    bool known = version;
    for (std::string_view name : COMMANDS) known |= command == name;
    if (!known) return usage_error("unknown command " + command);
    bool seed_given = false;
    for (const GivenOption& option : given) {
        if (version) break;
        if (!applies_to(*option.rule, command))
            return usage_error(std::string(option.rule->name) + " does not apply to " + command);
        std::string why;
        if (!apply(option, options, why)) return usage_error(why);
        seed_given |= option.rule->name == "--seed";
    }
    const std::string problem = version ? "" : check_command(command, options, seed_given);
    if (!problem.empty()) return usage_error(problem);

    if (options.module_path.empty()) {
        const char* from_environment = std::getenv("QV_DDS_MODULE");
        options.module_path = from_environment ? from_environment : default_module_path();
    }
    ModuleLibrary module;
    std::string error;
    if (!module.open(options.module_path, error)) {
        std::fprintf(stderr, "ddshost: %s\n", error.c_str());
        return 2;
    }
    if (version) {
        std::printf("ddshost %s\nmodule %s\n", QV_DDS_VERSION, options.module_path.c_str());
        return 0;
    }
    if (command == "info") return run_info(module, options);
    if (command == "load") return run_load(module, options);
    if (command == "save") return run_save(module, options);
    return run_gallery(module, options);
}
