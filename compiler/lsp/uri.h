// file:// URIs and local paths.
#pragma once

#include <string>

// The local path of a file URI ("file:///a%20b/c.kesl" -> "/a b/c.kesl"); "" for any other
// scheme.
std::string uri_to_path(const std::string& uri);
// The file URI of an absolute path, with the bytes outside the unreserved set escaped.
std::string path_to_uri(const std::string& path);
