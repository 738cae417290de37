/*
 * Turns each kind listed in node_kinds.def into one switch case.
 */
#include "semantic/node.h"

const char* node_kind_name(NODE_KIND kind) {
  switch (kind) {
#define NODE_KIND(name, code) \
  case code:                  \
    return "NODE_" #name;
#include "semantic/node_kinds.def"
#undef NODE_KIND
  }
  return "";
}
