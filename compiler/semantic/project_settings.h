// The project-file tree: sections and `name = value;` properties, looked up by
// slash-separated paths where the first matching child wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PROJECT_SETTINGS {
  std::string name;
  std::string value;
  std::vector<PROJECT_SETTINGS*> children;  // file order; owned by the context's arena
};

// Resolves `path` from `node` one component at a time; nullptr when a component matches
// no child. An empty component matches only a child with an empty name.
const PROJECT_SETTINGS* find_setting(const PROJECT_SETTINGS* node, std::string_view path);
// The value of find_setting(node, path), or `fallback` when the path resolves to nothing.
std::string setting_value(const PROJECT_SETTINGS* node, std::string_view path,
                          std::string_view fallback);
