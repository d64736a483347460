// ddshost: a reference host for the module. It loads the module file at run
// time as a real host does (the descriptor, its table, the entries, real job
// records and sinks) and shows what the module makes of DDS files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/ddshost/commands.h"
#include "tools/ddshost/host_names.h"

namespace {

constexpr const char* USAGE = R"(usage: ddshost [--module PATH] COMMAND ...
  info FILE.dds...                      layout, size, kind, status and time of each file
  load FILE.dds -o OUT.png              decode one file (OUT.pfm: float kinds bit for bit)
  load FILE.dds... -d DIR [--float]     decode files into DIR as NAME.png (float kinds: NAME.pfm)
  save IN.png -o OUT.dds --kind KIND [--order in|reverse|shuffle] [--seed N]
                                        push a PNG (or a PFM) into the saver as KIND
  gallery FILE.dds... -o DIR            decode files into DIR with an index.html to look at
kinds: rgb8 mono8 indexed8 mono_f32 rgb_f32 rgba8 rgba_f32
Float kinds go to 16-bit PNG clamped to 0..1, or with --float to PFM (alpha in NAME.alpha.pfm).
The module is the one this build made, unless --module PATH or QV_DDS_MODULE names another.
Exit status: 0 when every file was handled, 1 when any failed, 2 for bad usage or no module.
)";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "ddshost: %s\n%s", what.c_str(), USAGE);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CommandOptions options;
    const char* from_environment = std::getenv("QV_DDS_MODULE");
    options.module_path = from_environment ? from_environment : QV_DDS_DEFAULT_MODULE;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            std::printf("%s", USAGE);
            return 0;
        } else if (arg == "--module") {
            if (!value(options.module_path)) return usage_error("--module needs a path");
        } else if (arg == "-o") {
            if (!value(options.output)) return usage_error("-o needs a path");
        } else if (arg == "-d") {
            if (!value(options.directory)) return usage_error("-d needs a folder");
        } else if (arg == "--float") {
            options.keep_floats = true;
        } else if (arg == "--kind") {
            if (!value(text)) return usage_error("--kind needs a kind");
            const auto kind = parse_kind(text);
            if (!kind) return usage_error("unknown kind " + text);
            options.kind = *kind;
        } else if (arg == "--order") {
            if (!value(options.order) ||
                (options.order != "in" && options.order != "reverse" && options.order != "shuffle"))
                return usage_error("--order takes in, reverse or shuffle");
        } else if (arg == "--seed") {
            if (!value(text)) return usage_error("--seed needs a number");
            options.seed = uint32_t(std::strtoul(text.c_str(), nullptr, 10));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + std::string(arg));
        } else if (command.empty()) {
            command = arg;
        } else {
            options.files.emplace_back(arg);
        }
    }

    if (command.empty()) return usage_error("no command");
    if (command != "info" && command != "load" && command != "save" && command != "gallery")
        return usage_error("unknown command " + command);
    if (options.files.empty()) return usage_error(command + " needs at least one file");
    if (command == "load") {
        if (options.output.empty() == options.directory.empty())
            return usage_error("load needs either -o OUT or -d DIR");
        if (!options.output.empty() && options.files.size() > 1)
            return usage_error("load -o takes one file; use -d DIR");
    }
    if (command == "save") {
        if (options.files.size() != 1 || options.output.empty()) return usage_error("save needs IN.png -o OUT.dds");
        if (options.kind < 0) return usage_error("save needs --kind");
    }
    if (command == "gallery" && options.output.empty()) return usage_error("gallery needs -o DIR");

    ModuleLibrary module;
    std::string error;
    if (!module.open(options.module_path, error)) {
        std::fprintf(stderr, "ddshost: %s\n", error.c_str());
        return 2;
    }
    if (command == "info") return run_info(module, options);
    if (command == "load") return run_load(module, options);
    if (command == "save") return run_save(module, options);
    return run_gallery(module, options);
}
