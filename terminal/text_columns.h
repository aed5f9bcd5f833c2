// Text tables for the terminal.
#pragma once

#include <string>
#include <vector>

namespace pellamar {

// Lines of cells as columns two blanks apart, each as wide as its widest cell (in characters);
// every line ends with LF. Line ends and terminal commands in a cell show as '?'.
std::string Columns(std::vector<std::vector<std::string>> rows);

}  // namespace pellamar
