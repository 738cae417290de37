// The informational command lines of kesl: `kesl --help` and `kesl --version`.
#pragma once

#include <ostream>
#include <string>

// Prints the usage and the meaning of every project-file key.
void print_help(std::ostream& out);

// Prints "kesl VERSION".
void print_version(std::ostream& out);

// True when ARGUMENT asks for one of the texts above (then it has been printed); any other
// single argument is a project path.
bool print_information(const std::string& argument, std::ostream& out);
