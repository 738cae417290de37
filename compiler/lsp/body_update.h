// Re-checks the bodies of one module in a checked model, after an edit that kept what the
// module declares.
//
// The new text is parsed into a tree of its own and matched against the checked tree:
// every node outside the bodies (method bodies, steps, subautos, field initialisers) must
// have the same kind and name, and each body must stand where it stood. Lines may move,
// as long as each old line of a declaration moves to one new line. The module's model then
// takes the new tree (its bodies re-pointed, its lines moved) and its body pass runs again;
// the value sizes of every module are computed anew, since an automaton's size follows
// from its body. The other modules' trees, declarations, code and diagnostics are kept.
#pragma once

#include <memory>
#include <string>

struct CHECKED_PROJECT;
class TEXT_DOCUMENT;

// Runs on the model's thread. True when the model is now what a full check with `text` as
// the module's source gives. False when the edit can change more than the module's bodies:
// the model is then untouched, or (when the new sizes report an error) consistent but with
// diagnostics that a full check must replace.
bool update_module_bodies(CHECKED_PROJECT& project, const std::string& module_name,
                          const std::shared_ptr<const TEXT_DOCUMENT>& text);
