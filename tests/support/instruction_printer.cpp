/*
 * Turns instructions into text by appending the parts that are set to one line. The type and
 * second-list helpers return an empty string when there is nothing to show, and print_instruction
 * then leaves out the part with its separator. The whole list is passed along with an index,
 * because a label's visible declarations are worked out from the list rather than read from the
 * label.
 */
#include "instruction_printer.h"

#include <span>
#include <string_view>

#include "semantic/model.h"
#include "semantic/visible_declarations.h"

namespace {

// Writes no blanks, so 1, 2 and 3 in braces give {1,2,3}. An empty list would give bare brackets,
// which is why callers test for it first.
std::string index_list(std::span<const int> list, char open, char close) {
  std::string text(1, open);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(list[i]);
  }
  return text + close;
}

std::string type_text(const TYPE_REF& ref) {
  // The category is tested before type() is called. Rank 2 on a by-reference T gives T[][]&.
  bool has_type =
      ref.category == REF_TYPE || ref.category == REF_VARIABLE || ref.category == REF_VALUE;
  if (!has_type || !ref.type()) return "";
  std::string text = name_text(ref.type()->name);
  for (int i = 0; i < ref.rank; ++i) text += "[]";
  if (ref.by_reference) text += "&";
  return text;
}

// A label's visible declarations as a list; a declaration's link to the one before it is
// only how those lists are stored, shown through the labels.
std::string second_list(const CODE& code, int index) {
  const INSTRUCTION& instruction = code[index];
  switch (instruction.opcode) {
    case OP_LABEL: {
      std::vector<int> visible = visible_declarations(code, index);
      return visible.empty() ? "" : index_list(visible, '{', '}');
    }
    case OP_LOCAL:
    case OP_RELAX_LOCAL: return "";
    default: return instruction.second.empty() ? "" : index_list(instruction.second, '{', '}');
  }
}

}  // namespace

std::string print_instruction(const CODE& code, int index, PRINT_OPTIONS options) {
  const INSTRUCTION& instruction = code[index];
  std::string text = std::to_string(index) + " ";
  std::string_view opcode = opcode_name(instruction.opcode);
  // Must come before substr(3), which would throw on an empty name; such an opcode prints as ? and
  // its number.
  if (opcode.empty())
    text += "?" + std::to_string(instruction.opcode);
  else
    text += opcode.substr(3);
  if (!instruction.operands.empty()) text += " " + index_list(instruction.operands, '[', ']');
  if (instruction.name != EMPTY_NAME && instruction.name != NO_NAME)
    text += " " + name_text(instruction.name);
  std::string type = type_text(instruction.descriptor);
  if (!type.empty()) text += " :" + type;
  if (instruction.method) text += " ->" + name_text(instruction.method->name);
  std::string second = second_list(code, index);
  if (!second.empty()) text += " " + second;
  if (instruction.used) text += " used";
  if (options.lines) text += " @" + std::to_string(instruction.line);
  return text;
}

std::string print_code(const CODE& code, PRINT_OPTIONS options) {
  std::string text;
  for (size_t i = 0; i < code.size(); ++i)
    text += print_instruction(code, static_cast<int>(i), options) + "\n";
  return text;
}
