// The files a command line names: a folder stands for the *.dds files
// beneath it, sorted; on Windows a name with * or ? in its last part for the
// names it matches, sorted, as Windows programs expand wildcards themselves.
// A folder without such files, and a pattern that matches none, stay as
// given, for the command to report.
#pragma once

#include <string>
#include <vector>

struct InputFiles {
    std::vector<std::string> files;
    // One line each ("PATH: why"): a folder that could not be read, or a name
    // the module could not be handed. These are not among `files`.
    std::vector<std::string> refused;
};

// `folders` false: only wildcards are expanded (the inputs are not DDS files).
InputFiles expand_inputs(const std::vector<std::string>& arguments, bool folders);
