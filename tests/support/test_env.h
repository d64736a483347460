// Where the tests find the module under test, the peer samples and a scratch
// folder for the files they write.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/host/module_library.h"

// The built module, loaded once per test program (QV_DDS_MODULE overrides the path).
const ModuleLibrary& test_module();

// ../shared/peer-samples, or empty when that folder is absent.
std::filesystem::path peer_samples_dir();

// A fresh path in this program's scratch folder, which goes when the program ends.
std::string scratch_path(const std::string& name);

std::vector<unsigned char> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
