// ddshost: a reference host for the module. It loads the module file at run
// time as a real host does (the descriptor, its table, the entries, real job
// records and sinks) and shows what the module makes of DDS files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ddshost/commands.h"
#include "tools/ddshost/file_names.h"
#include "tools/ddshost/host_names.h"
#include "tools/ddshost/input_files.h"
#if defined(_WIN32)
#include "tools/ddshost/system_names.h"
#endif

namespace {

enum CommandBit : unsigned { INFO = 1, LOAD = 2, SAVE = 4, GALLERY = 8, FORMATS = 16, HEADER = 32, ANY = 63 };

struct UsageForm {
    const char* syntax;
    const char* what;  // may run over several lines
};

// One row per command; the usage text is made from these rows and the options'.
struct CommandRow {
    std::string_view name;
    CommandBit bit;
    int (*run)(const ModuleLibrary&, const CommandOptions&);
    // When false, main passes a module that was never opened, so the command must not use it.
    bool needs_module;
    bool reads_dds_files;  // its files are DDS inputs: folders and wildcards stand for files
    // Rows with fewer than three forms leave the rest null, and print_usage skips those.
    UsageForm forms[3];
};
// clang-format off
constexpr CommandRow COMMANDS[] = {
    {"info", INFO, run_info, true, true,
     {{"info FILE.dds|DIR...", "layout, size, kind, status and time of each file"}}},
    {"load", LOAD, run_load, true, true,
     {{"load FILE.dds -o OUT.png", "decode one file (OUT.pfm: float kinds bit for bit)"},
      {"load FILE.dds|DIR... -d DIR [--float]", "decode files into DIR as NAME.png (float kinds: NAME.pfm)"},
      {"load FILE.dds|DIR... -d DIR --raw", "what the host received, as NAME.raw: status, kind,\n"
                                            "size and the bytes of the palette and rows"}}},
    {"save", SAVE, run_save, true, false,
     {{"save IN.png -o OUT.dds --kind KIND [--order in|reverse|shuffle [--seed N]]",
       "push a PNG (or a PFM) into the saver as KIND"}}},
    {"gallery", GALLERY, run_gallery, true, true,
     {{"gallery FILE.dds|DIR... -o DIR", "decode files into DIR with an index.html to look at\n"
                                         "and failures.txt, one line per failed file"}}},
    {"header", HEADER, run_header, false, true,
     {{"header FILE.dds|DIR...", "every header field by name with its flags, the layout\n"
                                 "the loader reads it as, and what it does not read"}}},
    {"formats", FORMATS, run_formats, false, false,
     {{"formats", "every layout the loader reads with the kind it gives,\n"
                  "and the layout each kind is saved as"}}},
};
// clang-format on

constexpr const char* USAGE_TAIL = R"(kinds: rgb8 mono8 indexed8 mono_f32 rgb_f32 rgba8 rgba_f32
A folder stands for the *.dds files beneath it, sorted; on Windows, ddshost expands * and ?.
Each option is given once; "--" ends the options, so a file may begin with "-".
info and load --raw print a row per file: path, layout, size, kind, status, time (--raw: the
dump), and last why it failed, or "-". A folder without .dds files is a row of its own.
Float kinds go to 16-bit PNG clipped to 0..1 (with a note), or with --float to PFM
(alpha in NAME.alpha.pfm). The module is the one this build made (or the one beside ddshost
once installed), unless --module PATH or QV_DDS_MODULE names another.
Exit status: 0 when every file was handled, 1 when a file, the module or the file system
refused, 2 for bad arguments.
A load's time (info, load, gallery) is the module's: its loader call, less the time spent
in ddshost's sink functions (ddshost's allocation, zero-fill, copy of the rows and checks).
A pipe loads through a name ending in .dds: a FIFO (mkfifo in.dds), or on Linux a link to
standard input (ln -s /dev/stdin in.dds; ... | ddshost info in.dds).
)";

// The position of a name is the value of its RowOrder, as --order casts the index. Both lists must
// keep the same order and length.
constexpr const char* ORDER_NAMES[] = {"in", "reverse", "shuffle"};

// A decimal number that fits 32 bits, and nothing else.
bool parse_seed(std::string_view text, uint32_t& seed) {
    // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit sum. The final
    // range check then refuses values such as 4294967296. On failure the seed is left untouched.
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

// Declared ahead because OPTION_RULES refers to show_help, while print_usage itself loops over
// OPTION_RULES.
void print_usage();
int show_help(const std::string&) {
    print_usage();
    return 0;
}

// The module file is named, not loaded: the version is wanted most when a
// module will not load. A file that is not there is said, as a command would.
int show_version(const std::string& module_path) {
    std::printf("ddshost %s\nmodule %s\n", QV_DDS_VERSION, module_path.c_str());
    std::fflush(stdout);
    const std::string missing = missing_module(module_path);
    if (missing.empty()) return 0;
    std::fprintf(stderr, "ddshost: %s\n", missing.c_str());
    return 1;
}

// The path from --module comes first, then the environment variable, then the search in
// default_module_path.
std::string module_path_of(const CommandOptions& options) {
    if (!options.module_path.empty()) return options.module_path;
    const char* from_environment = std::getenv("QV_DDS_MODULE");
    return from_environment ? from_environment : default_module_path();
}

// Every option: what it takes, the commands it applies to (given to any
// other, it is a usage error rather than silently ignored), its line in the
// usage, and what it sets; false from `set` when the value is not one it
// takes. An option with `now` does that at once, with the module path the
// line names, and ends the run.
struct OptionRule {
    std::string_view name;
    // The text also completes the messages "needs a path" and "takes fast or small, not ...", so
    // it has to read well after those verbs.
    const char* value;  // what follows it, or null for a flag
    unsigned commands;
    // Null when the option gets no line of its own, as for -h or for those already shown in a
    // command's form.
    const char* help;
    // Null for options with `now`: main runs those and returns before it would call this.
    bool (*set)(CommandOptions&, std::string_view value);
    int (*now)(const std::string& module_path);
};
// clang-format off
constexpr OptionRule OPTION_RULES[] = {
    {"--help", nullptr, ANY, "this text", nullptr, show_help},
    {"-h", nullptr, ANY, nullptr, nullptr, show_help},
    {"--version", nullptr, ANY, "the version, and the module file ddshost uses", nullptr, show_version},
    {"--module", "a path", ANY & ~(FORMATS | HEADER), "the module file to load",
     [](CommandOptions& o, std::string_view v) { return o.module_path = v, true; }, nullptr},
    {"-o", "a path", LOAD | SAVE | GALLERY, nullptr,
     [](CommandOptions& o, std::string_view v) { return o.output = v, true; }, nullptr},
    {"-d", "a folder", LOAD, nullptr,
     [](CommandOptions& o, std::string_view v) { return o.directory = v, true; }, nullptr},
    {"--float", nullptr, LOAD, nullptr, [](CommandOptions& o, std::string_view) { return o.keep_floats = true; },
     nullptr},
    {"--raw", nullptr, LOAD, nullptr, [](CommandOptions& o, std::string_view) { return o.raw = true; }, nullptr},
    {"--png", "fast or small", LOAD | GALLERY,
     "load and gallery: fast PNG compression (the default)\nor smaller files that take many times longer",
     [](CommandOptions& o, std::string_view v) {
         if (v != "fast" && v != "small") return false;
         o.png = v == "fast" ? PngEffort::fast : PngEffort::small;
         return true;
     },
     nullptr},
    {"--kind", "a kind", SAVE, nullptr,
     [](CommandOptions& o, std::string_view v) {
         const auto kind = parse_kind(v);
         if (kind) o.kind = *kind;
         return kind.has_value();
     },
     nullptr},
    {"--order", "in, reverse or shuffle", SAVE, nullptr,
     [](CommandOptions& o, std::string_view v) {
         for (int i = 0; i < 3; ++i)
             if (v == ORDER_NAMES[i]) return o.order = RowOrder(i), true;
         return false;
     },
     nullptr},
    {"--seed", "a decimal number up to 4294967295", SAVE, nullptr,
     [](CommandOptions& o, std::string_view v) { return o.seed_given = parse_seed(v, o.seed); }, nullptr},
};
// clang-format on

// Lines of `text` after the first start in the description column.
void print_columns(const char* syntax, const char* what) {
    constexpr int COLUMN = 40;
    std::string line = std::string("  ") + syntax;
    std::string_view rest = what;
    bool first = true;
    while (!rest.empty()) {
        const size_t cut = rest.find('\n');
        const std::string_view part = rest.substr(0, cut);
        // The description shares the line only if at least one space fits before column 40. A
        // syntax of 37 characters makes 39 with the indent and still fits; one of 38 gets a line
        // to itself.
        if (!first || line.size() + 1 > size_t(COLUMN)) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
        line.resize(size_t(COLUMN), ' ');
        line.append(part);
        first = false;
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    // The last line is still pending when the loop ends. With an empty description this prints the
    // syntax alone.
    std::printf("%s\n", line.c_str());
}

void print_usage() {
    std::printf("usage: ddshost [--module PATH] COMMAND ...\n");
    for (const CommandRow& command : COMMANDS)
        for (const UsageForm& form : command.forms)
            if (form.syntax != nullptr) print_columns(form.syntax, form.what);
    for (const OptionRule& rule : OPTION_RULES) {
        if (rule.help == nullptr) continue;
        std::string syntax(rule.name);
        if (rule.value != nullptr) syntax += std::string(" ") + rule.value;
        print_columns(syntax.c_str(), rule.help);
    }
    std::printf("%s", USAGE_TAIL);
}

// Returns the exit status for bad arguments, so that a caller can report and leave in one
// statement.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "ddshost: %s; try ddshost --help\n", what.c_str());
    return 2;
}

// Null means that the word is no option, which is also the answer for commands and file names.
const OptionRule* find_rule(std::string_view name) {
    for (const OptionRule& rule : OPTION_RULES)
        if (rule.name == name) return &rule;
    return nullptr;
}

const CommandRow* find_command(std::string_view name) {
    for (const CommandRow& command : COMMANDS)
        if (command.name == name) return &command;
    return nullptr;
}

// What a command needs beyond its options' own values; empty when all is well.
// Everything here is known before any file is read.
std::string check_command(const CommandRow& command, const CommandOptions& options) {
    const std::string name(command.name);
    if (command.bit == FORMATS) return options.files.empty() ? "" : "formats takes no files";
    if (options.files.empty()) return name + " needs at least one file";
    if (command.bit == LOAD) {
        if (options.output.empty() == options.directory.empty()) return "load needs either -o OUT or -d DIR";
        if (!options.output.empty()) {
            if (options.files.size() > 1)
                return "load -o takes one file, not " + std::to_string(options.files.size()) + "; use -d DIR";
            if (!has_extension(options.output, ".png") && !has_extension(options.output, ".pfm"))
                return "load -o writes PNG or PFM: name the output *.png or *.pfm, not " + options.output;
            if (options.keep_floats) return "--float goes with -d; with -o, name the output *.pfm";
            if (options.raw) return "--raw goes with -d DIR";
        }
        if (options.raw && options.keep_floats) return "--raw and --float do not go together";
    }
    if (command.bit == SAVE) {
        if (options.files.size() > 1) return "save takes one picture, not " + std::to_string(options.files.size());
        if (options.files.size() != 1 || options.output.empty()) return "save needs IN.png -o OUT.dds";
        // The saver writes any name, but the loader opens only ".dds" ones.
        if (!loader_takes_name(options.output))
            return "save writes DDS files: name the output *.dds, not " + options.output;
        const std::string& source = options.files.front();
        if (!has_extension(source, ".png") && !has_extension(source, ".pfm"))
            return "save reads PNG or PFM files, not " + source;
        if (options.kind < 0) return "save needs --kind";
        if (options.seed_given && options.order != RowOrder::shuffle) return "--seed goes with --order shuffle";
    }
    if (command.bit == GALLERY && options.output.empty()) return "gallery needs -o DIR";
    return "";
}

// The command line, each word in the form the module opens names in.
int run(const std::vector<std::string>& words) {
    // Every option in line order up to "--", after which every word is a
    // command or a file; the first problem is kept for after the options
    // that act at once, which win over everything else on the line.
    struct Given {
        const OptionRule* rule;
        std::string_view value;
    };
    std::vector<Given> given;
    std::vector<std::string_view> plain;
    std::string problem;
    bool options_ended = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && word.size() > 1 && word[0] == '-') {
            const OptionRule* rule = find_rule(word);
            const bool takes_value = rule != nullptr && rule->value != nullptr;
            if (rule == nullptr) {
                if (problem.empty()) problem = "unknown option " + std::string(word);
            } else if (takes_value && i + 1 >= words.size()) {
                if (problem.empty()) problem = std::string(word) + " needs " + rule->value;
            } else {
                given.push_back({rule, takes_value ? std::string_view(words[++i]) : std::string_view()});
            }
        } else {
            plain.push_back(word);
        }
    }
    CommandOptions options;
    std::vector<const OptionRule*> seen;
    for (const Given& option : given) {
        const std::string name(option.rule->name);
        if (option.rule->set == nullptr) continue;
        if (std::find(seen.begin(), seen.end(), option.rule) != seen.end()) return usage_error(name + " given twice");
        seen.push_back(option.rule);
        if (option.rule->value != nullptr && option.value.empty())
            return usage_error(name + " takes " + option.rule->value + ", not an empty word");
    }
    for (const Given& option : given) {
        if (option.rule->now == nullptr) continue;
        CommandOptions named_module;
        for (const Given& other : given)
            if (other.rule->name == "--module") named_module.module_path = other.value;
        return option.rule->now(module_path_of(named_module));
    }
    if (!problem.empty()) return usage_error(problem);
    if (plain.empty()) return usage_error("no command");
    const CommandRow* command = find_command(plain.front());
    if (command == nullptr) return usage_error("unknown command " + std::string(plain.front()));
    for (const Given& option : given) {
        const std::string name(option.rule->name);
        if ((option.rule->commands & command->bit) == 0)
            return usage_error(name + " does not apply to " + std::string(command->name));
        if (!option.rule->set(options, option.value))
            return usage_error(name + " takes " + option.rule->value + ", not '" + std::string(option.value) + "'");
    }
    // The command is checked on the words as given and again on the files
    // that folders and wildcards stand for, so that several files into one
    // output are refused before any file is read.
    options.files.assign(plain.begin() + 1, plain.end());
    std::string wrong = check_command(*command, options);
    if (!wrong.empty()) return usage_error(wrong);
    InputFiles inputs;
    inputs.files = options.files;
    if (command->reads_dds_files || command->bit == SAVE)
        inputs = expand_inputs(options.files, command->reads_dds_files);
    options.files = inputs.files;
    wrong = options.files.empty() ? "" : check_command(*command, options);
    if (!wrong.empty()) return usage_error(wrong);
    for (const std::string& refused : inputs.refused) std::fprintf(stderr, "ddshost: %s\n", refused.c_str());
    const int refusals = inputs.refused.empty() ? 0 : 1;
    if (options.files.empty() && refusals != 0) return refusals;
    // A wildcard that matched nothing is no picture to read.
    if (command->bit == SAVE && is_pattern(options.files.front())) {
        std::fprintf(stderr, "ddshost: no file matches %s\n", options.files.front().c_str());
        return 1;
    }

    ModuleLibrary module;
    if (command->needs_module) {
        options.module_path = module_path_of(options);
        std::string error;
        if (!module.open(options.module_path, error)) {
            std::fprintf(stderr, "ddshost: %s\n", error.c_str());
            return 1;
        }
    }
    return std::max(command->run(module, options), refusals);
}

}  // namespace

#if defined(_WIN32)
// The wide command line: the narrow one would hold "?" for every letter
// outside the code page, and a "?" is a wildcard.
extern "C" int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const auto word = narrow(argv[i]);
        if (!word) {
            std::fprintf(stderr, "ddshost: %s: %s\n", shown_name(argv[i]).c_str(), unspellable_reason().c_str());
            return 1;
        }
        words.push_back(*word);
    }
    return run(words);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
