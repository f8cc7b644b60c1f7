#pragma once
// Files in a test's private temporary folder (test_main gives every test
// process its own TMPDIR).
#include <string>
#include <vector>

#include "platform/base/types.h"

std::string tempPath(const std::string& name);
std::vector<u8> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<u8>& bytes);
