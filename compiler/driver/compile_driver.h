// The compile pipeline over the modules of a loaded project.
//
// compile_project (declared in driver/stages.h) runs, over the modules in name order:
//   A  parse each module and declare its types;
//   B  declare the functions and members of every module whose types were declared;
//   C  find main(string[]) returning int, only while no error has been counted;
//   D  load the C-target settings, check the bodies, compute value sizes, write the C
//      files (only with no errors), write the type-information file, run the build.
// A module that fails a stage keeps its state and is skipped by the later ones, so one run
// reports the syntax errors of every module. Every stage returns its error count; the
// driver adds them up and prints "N success, M errors".
#pragma once

#include "driver/stages.h"
