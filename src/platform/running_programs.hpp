// The names of the programs that run on this machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

// The executable names of the running processes ("rtss.exe"), in ASCII lower case, in the
// order the system lists them; one name per process. Empty when the list cannot be read.
std::vector<std::string> running_program_names();

// The names in tasklist.exe's "/FO CSV /NH" output: of each line that starts with a quotation
// mark once trimmed, the text up to the next one (or the end of the line), lower-cased.
std::vector<std::string> parse_tasklist_csv(std::string_view output);

}  // namespace velmo::platform
